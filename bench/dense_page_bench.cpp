// Dense page benchmark. One Letter page of 16,388 text objects (short
// lines of 2 pt text in embedded subset fonts) is rendered at 150 dpi and
// edited as a person would after opening it: one line of text added, then
// a second line, the object list read again (as the edit panel does after
// every change), then a move, a retype and a delete of one line. The page
// is edited twice: as made (texts only), and tagged as a word processor
// writes such a page, each line marked content of a paragraph of the
// structure tree, underlined by a stroke clipped to the line's box (an
// artifact), and holding two links (32,768 link annotations, each a link
// element of the tree). Each round opens a fresh copy; the render is the
// page's first (its parse included), and each edit is timed around its
// engine function. An edit should cost at most a few renders of its page:
// the ratio column is the edit's time over the render's. Beside it, the
// step's peak resident memory over the memory at its start (freed memory
// handed back first). Figures are medians of the rounds, with the
// machine's load beside them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>

#include "pdf/content/content_edits.h"
#include "pdf/content/object_list.h"
#include "pdf/document/documents.h"
#include "pdf/render/render_page.h"
#include "bench_engine.h"
#include "support/fixtures.h"
#include "support/object_fixtures.h"

namespace {

constexpr int kObjects = 16'388;
constexpr int kLinks = 32'768;
constexpr float kRenderScale = 150.0f / 72.0f;

template <class T>
void must(const Result<T>& done, const char* what) {
  if (done) return;
  std::fprintf(stderr, "%s failed: %s %s\n", what, done.error().code.c_str(), done.error().message.c_str());
  std::exit(1);
}

// The page, made as a person could make it: a blank Letter page filled by
// adding text, 53 columns of short lines at 2 points (315 lines a column,
// the last one shorter), every line one text object in an embedded subset of
// a system font, all of them on the page.
std::string dense_page(Engine& engine) {
  const DocumentId id = open_bench_document(engine, make_pdf({FixturePage{}}));
  const std::vector<std::string> words = {"quorum", "minutes", "agenda", "budget", "approved",
                                          "members", "session", "record", "notice", "section"};
  constexpr int kLinesAColumn = 315;
  for (int column = 0, drawn = 0; drawn < kObjects; ++column) {
    std::string text;
    for (int line = 0; line < kLinesAColumn && drawn < kObjects; ++line, ++drawn) {
      text += words[static_cast<size_t>(line + column) % words.size()] + " " + std::to_string(line) + "\n";
    }
    const NewText column_text{.x = 8 + 11.3f * static_cast<float>(column), .y = 4, .text = text, .size = 2,
                              .color = "#000000"};
    must(add_text(engine, id, 0, column_text), "building the page");
  }
  OpenDocument* document = *get_document(engine, id);
  auto bytes = document_bytes(document->pdf);
  must(bytes, "writing the page");
  std::string pdf(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size());
  close_document(engine, id);
  return pdf;
}

std::string number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Where a line of the page's content starts its text ("1 0 0 1 x y Tm").
bool line_origin(std::string_view line, float& x, float& y) {
  const size_t tm = line.find(" Tm ");
  if (tm == std::string_view::npos) return false;
  const size_t matrix = line.rfind("1 0 0 1 ", tm);
  if (matrix == std::string_view::npos) return false;
  return std::sscanf(std::string(line.substr(matrix + 8, tm - matrix - 8)).c_str(), "%f %f", &x, &y) == 2;
}

// Builds the structure tree of the tagged page as its content is tagged.
class PageTags {
 public:
  PageTags(QPDF& qpdf, QPDFObjectHandle page) : qpdf_(qpdf), page_(page) {
    root_ = qpdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /StructTreeRoot >>"));
    document_ = element("/Document", root_);
  }

  // A paragraph element for the next marked content of the page; its MCID.
  int paragraph() {
    QPDFObjectHandle paragraph = element("/P", document_);
    paragraph.replaceKey("/K", QPDFObjectHandle::newArray({QPDFObjectHandle::newInteger(next_mcid_)}));
    paragraphs_.push_back(paragraph);
    return next_mcid_++;
  }

  // A link annotation over box (page space) with its link element in the
  // last paragraph.
  void link(float left, float bottom, float right, float top, const std::string& target) {
    const int key = static_cast<int>(links_.size()) + 1;  // 0 is the page's marked content
    QPDFObjectHandle annot = qpdf_.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [" + number(left) + " " + number(bottom) + " " +
        number(right) + " " + number(top) + "] /A << /S /URI /URI (https://example.org/" + target +
        ") >> /StructParent " + std::to_string(key) + " >>"));
    annot.replaceKey("/P", page_);
    QPDFObjectHandle element = this->element("/Link", paragraphs_.back());
    QPDFObjectHandle reference = QPDFObjectHandle::parse("<< /Type /OBJR >>");
    reference.replaceKey("/Obj", annot);
    reference.replaceKey("/Pg", page_);
    element.replaceKey("/K", QPDFObjectHandle::newArray({reference}));
    paragraphs_.back().getKey("/K").appendItem(element);
    annots_.push_back(annot);
    links_.push_back(element);
  }

  size_t links() const { return links_.size(); }

  // The tree, its parent tree, the page's annotations and keys in place.
  void finish() {
    document_.replaceKey("/K", QPDFObjectHandle::newArray(paragraphs_));
    std::vector<QPDFObjectHandle> nums = {QPDFObjectHandle::newInteger(0),
                                          qpdf_.makeIndirectObject(QPDFObjectHandle::newArray(paragraphs_))};
    for (size_t k = 0; k < links_.size(); ++k) {
      nums.push_back(QPDFObjectHandle::newInteger(static_cast<long long>(k) + 1));
      nums.push_back(links_[k]);
    }
    QPDFObjectHandle parent_tree = QPDFObjectHandle::newDictionary();
    parent_tree.replaceKey("/Nums", QPDFObjectHandle::newArray(nums));
    root_.replaceKey("/K", document_);
    root_.replaceKey("/ParentTree", qpdf_.makeIndirectObject(parent_tree));
    root_.replaceKey("/ParentTreeNextKey", QPDFObjectHandle::newInteger(static_cast<long long>(links_.size()) + 1));
    QPDFObjectHandle catalog = qpdf_.getRoot();
    catalog.replaceKey("/StructTreeRoot", root_);
    catalog.replaceKey("/MarkInfo", QPDFObjectHandle::parse("<< /Marked true >>"));
    page_.replaceKey("/StructParents", QPDFObjectHandle::newInteger(0));
    page_.replaceKey("/Tabs", QPDFObjectHandle::newName("/S"));
    page_.replaceKey("/Annots", QPDFObjectHandle::newArray(annots_));
  }

 private:
  QPDFObjectHandle element(const std::string& type, QPDFObjectHandle parent) {
    QPDFObjectHandle made = qpdf_.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /StructElem >>"));
    made.replaceKey("/S", QPDFObjectHandle::newName(type));
    made.replaceKey("/P", parent);
    made.replaceKey("/Pg", page_);
    return made;
  }

  QPDF& qpdf_;
  QPDFObjectHandle page_;
  QPDFObjectHandle root_;
  QPDFObjectHandle document_;
  std::vector<QPDFObjectHandle> paragraphs_;
  std::vector<QPDFObjectHandle> links_;
  std::vector<QPDFObjectHandle> annots_;
  int next_mcid_ = 0;
};

// The page tagged as a word processor writes such a page: every text line
// of the content (one "BT ... ET" a line) the marked content of a paragraph
// element, followed by an underline stroked inside a clip of the line's box
// and marked as an artifact, and two links a line (over the word and over
// the number, kLinks in all), each with a link element in its paragraph.
std::string tagged_page(const std::string& pdf) {
  return edit_pdf(pdf, [](QPDF& qpdf) {
    QPDFObjectHandle page = qpdf.getAllPages().at(0);
    PageTags tags(qpdf, page);
    for (QPDFObjectHandle& stream : page.getKey("/Contents").aitems()) {
      std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
      const std::string_view text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      std::string tagged;
      for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        float x = 0, y = 0;
        if (!line.contains(" BT ") || !line_origin(line, x, y)) {
          tagged.append(line).push_back('\n');
          continue;
        }
        const int mcid = tags.paragraph();
        tagged += "/P <</MCID " + std::to_string(mcid) + ">> BDC\n";
        tagged.append(line);
        tagged += "\nEMC\n/Artifact BMC q " + number(x - 0.5f) + " " + number(y - 1) + " 10 3 re W n 0.2 w " +
                  number(x) + " " + number(y - 0.4f) + " m " + number(x + 9) + " " + number(y - 0.4f) +
                  " l S Q EMC\n";
        if (tags.links() < kLinks) tags.link(x, y - 0.5f, x + 6, y + 1.6f, "word/" + std::to_string(mcid));
        if (tags.links() < kLinks) tags.link(x + 6.5f, y - 0.5f, x + 9.5f, y + 1.6f, "n/" + std::to_string(mcid));
      }
      stream.replaceStreamData(tagged, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
    tags.finish();
  });
}

// The index of a text object near the middle of the page.
uint32_t middle_text_index(Engine& engine, DocumentId id) {
  OpenDocument* document = *get_document(engine, id);
  const PdfiumApi& api = document->pdf.api();
  PdfiumPage page(api, api.FPDF_LoadPage(document->pdf.get(), 0));
  const int count = api.FPDFPage_CountObjects(page.get());
  for (int i = count / 2; i < count; ++i) {
    if (api.FPDFPageObj_GetType(api.FPDFPage_GetObject(page.get(), i)) == kFpdfPageObjText) {
      return static_cast<uint32_t>(i);
    }
  }
  return 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

const std::vector<std::string> kSteps = {"render", "add line", "second line", "list", "move", "retype", "delete"};

// Times and peak memory of each step over rounds on fresh copies of pdf,
// printed under name.
void run_steps(Engine& engine, const std::string& name, const std::string& pdf, int rounds) {
  std::map<std::string, std::vector<double>> ms, mb;
  for (int round = 0; round < rounds; ++round) {
    const DocumentId id = open_bench_document(engine, pdf);
    auto record = [&](const std::string& step, const std::function<void()>& run) {
      const StepMemory memory;
      const auto start = std::chrono::steady_clock::now();
      run();
      ms[step].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      mb[step].push_back(memory.peak_mb());
    };
    record("render", [&] { must(render_page(engine, {.doc = id, .page = 0, .scale = kRenderScale}), "render"); });
    record("add line", [&] {
      must(add_text(engine, id, 0, {.x = 300, .y = 400, .text = "Added first line", .size = 12, .color = "#cc0000"}),
           "add line");
    });
    record("second line", [&] {
      must(add_text(engine, id, 0, {.x = 300, .y = 420, .text = "Added second line", .size = 12, .color = "#cc0000"}),
           "second line");
    });
    record("list", [&] { must(list_content_objects(engine, id, 0), "list"); });
    const uint32_t index = middle_text_index(engine, id);
    record("move", [&] { must(move_object(engine, id, 0, index, {300, 300, 20, 4}), "move"); });
    record("retype", [&] {
      must(edit_text(engine, id, 0, index, {.text = "recorded", .size = std::nullopt, .color = std::nullopt}),
           "retype");
    });
    record("delete", [&] { must(delete_object(engine, id, 0, index), "delete"); });
    close_document(engine, id);
  }
  const double render = median(ms["render"]);
  std::printf("%s, %d rounds (%.1f MB)\n", name.c_str(), rounds, static_cast<double>(pdf.size()) / 1e6);
  std::printf("%-12s %10s %8s %9s %6s\n", "step", "ms", "renders", "peak MB", "load");
  for (const std::string& step : kSteps) {
    const double step_ms = median(ms[step]);
    std::printf("%-12s %10.1f %7.2fx %9.1f %6.1f\n", step.c_str(), step_ms, step_ms / render, median(mb[step]),
                load_average());
  }
  std::fflush(stdout);
}

}  // namespace

// With an argument, the number of rounds (3 by default), then optionally
// "plain" or "tagged" for one page only; "--write PATH" writes the tagged
// page to PATH instead and "--write-plain PATH" the page as made (to try
// them through the driver).
int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  const bool writing = first.starts_with("--write");
  const int rounds = argc > 1 && !writing ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string only = argc > 2 && !writing ? argv[2] : "";
  Engine engine = start_bench_engine();
  const std::string plain = dense_page(engine);
  if (first == "--write-plain" && argc > 2) {
    std::ofstream(argv[2], std::ios::binary) << plain;
    return 0;
  }
  const std::string tagged = tagged_page(plain);
  if (first == "--write" && argc > 2) {
    std::ofstream(argv[2], std::ios::binary) << tagged;
    return 0;
  }
  std::printf("%d text objects on one page\n", kObjects);
  if (only.empty() || only == "plain") run_steps(engine, "texts only", plain, rounds);
  if (only.empty() || only == "tagged") {
    run_steps(engine, "tagged: clipped underlines, 32,768 links, structure tree", tagged, rounds);
  }
  return 0;
}
