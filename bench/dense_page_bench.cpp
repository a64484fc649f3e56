// Dense page benchmark. One Letter page of 16,388 text objects (short
// lines of 2 pt text in embedded subset fonts) is rendered at 150 dpi
// and edited as a person would after opening it: one line of text added,
// then a second line, the object list read again (as the edit panel does
// after every change), then a move, a retype and a delete of one line. Each
// round opens a fresh copy; the render is the page's first (its parse
// included), and each edit is timed around its engine function. An edit
// should cost at most a few renders of its page: the ratio column is the
// edit's time over the render's. Figures are medians of the rounds, with the
// machine's load beside them. (Memory is measured through the driver, one
// process per run: within one process freed memory is used again.)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pdf/content/content_edits.h"
#include "pdf/content/object_list.h"
#include "pdf/document/documents.h"
#include "pdf/render/render_page.h"
#include "bench_engine.h"
#include "support/fixtures.h"

namespace {

constexpr int kObjects = 16'388;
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

}  // namespace

// With an argument, the number of rounds (3 by default); "--write PATH"
// writes the page to PATH instead (to try it through the driver).
int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  const int rounds = argc > 1 && first != "--write" ? std::max(1, std::atoi(argv[1])) : 3;
  Engine engine = start_bench_engine();
  const std::string pdf = dense_page(engine);
  if (first == "--write" && argc > 2) {
    std::ofstream(argv[2], std::ios::binary) << pdf;
    return 0;
  }
  const std::vector<std::string> steps = {"render", "add line", "second line", "list", "move", "retype", "delete"};
  std::map<std::string, std::vector<double>> ms;
  for (int round = 0; round < rounds; ++round) {
    const DocumentId id = open_bench_document(engine, pdf);
    auto record = [&](const std::string& step, const std::function<void()>& run) {
      const auto start = std::chrono::steady_clock::now();
      run();
      ms[step].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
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
  std::printf("%d text objects on one page, %d rounds\n", kObjects, rounds);
  std::printf("%-12s %10s %8s %6s\n", "step", "ms", "renders", "load");
  for (const std::string& step : steps) {
    const double step_ms = median(ms[step]);
    std::printf("%-12s %10.1f %7.2fx %6.1f\n", step.c_str(), step_ms, step_ms / render, load_average());
  }
  return 0;
}
