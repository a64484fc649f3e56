/*
 * Turns the layout's items into a PDF. All texts are walked first to split them into font runs and
 * collect the characters each font needs, then the fonts are embedded, and only then are images,
 * page contents and the page tree written and the document saved. ReportFonts carries the result
 * of the first pass to the drawing code, which looks texts and fonts up with at(), so both passes
 * must see the same pages. Layout coordinates run down from the top and are flipped here, as PDF
 * measures up from the bottom.
 */
#include "pdf/compare/report/report_pdf.h"

#include <map>
#include <set>
#include <string>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/unicode_text.h"
#include "pdf/content/content_geometry.h"
#include "pdf/fonts/font_metrics.h"
#include "pdf/fonts/type0_font.h"
#include "pdf/images/image_xobject.h"
#include "pdf/objects/stream_data.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/security/trailer_id.h"

namespace {

using FontKey = std::pair<std::string, uint32_t>;
using TextRuns = std::vector<FontRun>;

// Identifies a font by its file and face, not by its object in memory, so that two loaded copies
// of one face share a single embedding. The face index is needed because one file can hold several
// fonts.
FontKey key_of(const LoadedFont& font) { return {font.path, font.face_index}; }

std::string num(float value) { return format_content_number(value); }

// The runs of a text: the whole text, or, when some characters have no
// font, the characters that have one. Only "FONT_UNAVAILABLE" (no font at
// all) is an error.
Result<TextRuns> runs_of(const FontCandidates& fonts, const std::string& text) {
  auto whole = system_font_runs(fonts, FontFamily::sans, text);
  if (whole) return whole;
  if (whole.error().code == "FONT_UNAVAILABLE") return fail(std::move(whole.error()));
  // Each character is tried alone, and those that fail are left out of the second attempt.
  std::string drawable;
  for (char32_t c : decode_utf8(text)) {
    std::string one;
    append_utf8(one, c);
    if (system_font_runs(fonts, FontFamily::sans, one)) drawable += one;
  }
  auto reduced = system_font_runs(fonts, FontFamily::sans, drawable);
  // No runs is a valid result: the text is then left out and the report goes on.
  if (!reduced) return TextRuns{};
  return reduced;
}

// Filled by prepare_fonts and only read while drawing. Runs depend on the text alone, so items
// with equal text share them whatever their size or colour.
struct ReportFonts {
  std::map<std::string, TextRuns> runs;  // per distinct text
  std::map<FontKey, std::string> names;  // "F0", "F1", ...
  QPDFObjectHandle dictionary;
};

Result<ReportFonts> prepare_fonts(ObjectDocument& document, const std::vector<ReportPage>& pages,
                                  const FontCandidates& fonts) {
  ReportFonts result;
  std::map<FontKey, std::pair<SharedFont, CharacterSet>> used;
  // The map sorts by path, so the order of first use is kept apart. It decides which font becomes
  // F0, F1 and so on.
  std::vector<FontKey> order;
  for (const ReportPage& page : pages) {
    for (const ReportItem& item : page) {
      // A text seen before adds nothing, since its characters are already in the sets.
      if (item.kind != ReportItem::Kind::text || result.runs.contains(item.text)) continue;
      auto runs = runs_of(fonts, item.text);
      if (!runs) return fail(std::move(runs.error()));
      for (const FontRun& run : *runs) {
        // try_emplace leaves an existing entry as it is, so a font's character set grows over all
        // texts of the report.
        auto [entry, inserted] = used.try_emplace(key_of(*run.font));
        if (inserted) order.push_back(entry->first);
        entry->second.first = run.font;
        for (char32_t c : decode_utf8(run.text)) entry->second.second.insert(c);
      }
      result.runs.emplace(item.text, std::move(*runs));
    }
  }
  result.dictionary = QPDFObjectHandle::newDictionary();
  // Embedding waits until every text is read, because the subset is made from the complete
  // character set. A character found later would be missing from it.
  for (const FontKey& key : order) {
    const auto& [font, characters] = used[key];
    auto embedded = embed_type0_font(document, *font, characters);
    if (!embedded) return fail(std::move(embedded.error()));
    // The name is made before the entry is added, so the first font sees a size of 0 and becomes
    // F0.
    std::string name = "F" + std::to_string(result.names.size());
    result.dictionary.replaceKey(
        "/" + name, document.qpdf().getObject(static_cast<int>(embedded->number), embedded->generation));
    result.names.emplace(key, std::move(name));
  }
  return result;
}

QPDFObjectHandle image_stream(QPDF& qpdf, const ReportImage& image) {
  return new_jpeg_xobject(qpdf, image.jpeg->span(), JpegFrame{image.pixel_width, image.pixel_height, 3});
}

// Each run gets its own text object because the font changes between runs. BT resets the text
// position, so Td takes absolute coordinates, and pen carries the x at which the next run
// continues.
void draw_text(std::string& out, const ReportItem& item, const ReportFonts& fonts) {
  float pen = item.x;
  for (const FontRun& run : fonts.runs.at(item.text)) {
    if (run.text.empty()) continue;
    out += "BT " + num(item.color.r) + " " + num(item.color.g) + " " + num(item.color.b) + " rg /" +
           fonts.names.at(key_of(*run.font)) + " " + num(item.size) + " Tf " + num(pen) + " " +
           num(kReportPageHeight - item.y) + " Td " + glyph_hex_string(*run.font, run.text) + " Tj ET\n";
    pen += font_text_width(*run.font, run.text, item.size);
  }
}

// Also collects the indices of the images drawn, from which the caller builds the page's
// resources.
std::string page_content(const ReportPage& page, const ReportFonts& fonts, std::set<uint32_t>& images) {
  std::string out;
  for (const ReportItem& item : page) {
    // The lower edge in PDF coordinates: a box at y = 52 with height 499 starts at 595 - 52 - 499
    // = 44. Text does not use it and flips its baseline in draw_text.
    const float bottom = kReportPageHeight - item.y - item.h;
    switch (item.kind) {
      case ReportItem::Kind::image:
        images.insert(item.image);
        // An image fills the unit square, which the matrix stretches to w by h and moves into
        // place. q and Q confine that matrix to this image; without them later items would be
        // scaled too.
        out += "q " + num(item.w) + " 0 0 " + num(item.h) + " " + num(item.x) + " " + num(bottom) + " cm /Im" +
               std::to_string(item.image) + " Do Q\n";
        break;
      case ReportItem::Kind::rectangle:
        // Colour and line width are set anew for each rectangle, so nothing depends on what was
        // drawn before it.
        out += num(item.color.r) + " " + num(item.color.g) + " " + num(item.color.b) +
               (item.filled ? " rg " : " RG 1.2 w ") + num(item.x) + " " + num(bottom) + " " + num(item.w) + " " +
               num(item.h) + (item.filled ? " re f\n" : " re S\n");
        break;
      case ReportItem::Kind::text:
        draw_text(out, item, fonts);
        break;
    }
  }
  return out;
}

Result<SharedBytes> build(const std::vector<ReportPage>& pages, const std::vector<ReportImage>& images,
                          const FontCandidates& candidates) {
  ObjectDocument document = new_pdf_document();
  if (auto id = ensure_trailer_id(document); !id) return fail(std::move(id.error()));
  // Fonts come before the pages because the content streams need the resource names and glyph
  // codes.
  auto fonts = prepare_fonts(document, pages, candidates);
  if (!fonts) return fail(std::move(fonts.error()));
  auto built = object_layer_call("WRITE_FAILED", [&]() -> Status {
    QPDF& qpdf = document.qpdf();
    std::vector<QPDFObjectHandle> image_objects;
    // The objects keep the order of images, so /Im3 is images[3] on whatever page it is drawn.
    for (const ReportImage& image : images) image_objects.push_back(image_stream(qpdf, image));
    QPDFObjectHandle tree = qpdf.getRoot().getKey("/Pages");
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    // One indirect dictionary serves all pages, so each page holds a reference instead of its own
    // copy.
    QPDFObjectHandle font_dict = qpdf.makeIndirectObject(fonts->dictionary);
    for (const ReportPage& page : pages) {
      std::set<uint32_t> used;
      const std::string content = page_content(page, *fonts, used);
      QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
      // A page lists only the images it draws, so summary pages get an empty dictionary. An index
      // beyond the images gets no entry.
      for (uint32_t index : used) {
        if (index < image_objects.size()) xobjects.replaceKey("/Im" + std::to_string(index), image_objects[index]);
      }
      QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
      resources.replaceKey("/Font", font_dict);
      resources.replaceKey("/XObject", xobjects);
      QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
      dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
      dict.replaceKey("/Parent", tree);
      // Must agree with kReportPageWidth and kReportPageHeight, since the flip of y uses the
      // latter.
      dict.replaceKey("/MediaBox", QPDFObjectHandle::newArray({QPDFObjectHandle::newInteger(0),
                                                              QPDFObjectHandle::newInteger(0),
                                                              QPDFObjectHandle::newInteger(842),
                                                              QPDFObjectHandle::newInteger(595)}));
      dict.replaceKey("/Resources", resources);
      dict.replaceKey("/Contents", new_stream(qpdf, {reinterpret_cast<const uint8_t*>(content.data()), content.size()}));
      kids.appendItem(qpdf.makeIndirectObject(dict));
    }
    tree.replaceKey("/Kids", kids);
    // The tree is flat, with each page directly under the root node, so the length of the array is
    // the page count that /Count requires.
    tree.replaceKey("/Count", QPDFObjectHandle::newInteger(kids.getArrayNItems()));
    return {};
  });
  if (!built) return fail(std::move(built.error()));
  auto bytes = save_after_rewrite(document);
  if (!bytes) return fail(error_with_message("WRITE_FAILED", bytes.error().message));
  return bytes;
}

}  // namespace

Result<SharedBytes> build_report_pdf(const std::vector<ReportPage>& pages, const std::vector<ReportImage>& images) {
  return build_report_pdf(pages, images, system_font_candidates());
}

Result<SharedBytes> build_report_pdf(const std::vector<ReportPage>& pages, const std::vector<ReportImage>& images,
                                     const FontCandidates& fonts) {
  return build(pages, images, fonts);
}
