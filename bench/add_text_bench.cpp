// Adding text benchmark. Times one "pdf_content_add_text" of 2,000 lines
// beside one of 200 lines on a blank Letter page, each on a freshly opened
// copy, through the engine function of the command (snapshot, text objects,
// check, history entry). Adding text should grow with its length: the
// ratio of the two times is then about 10, and 2,000 lines take under 2 s.
// Figures are medians of the rounds, in milliseconds, with the machine's
// load printed beside them.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pdf/content/content_edits.h"
#include "pdf/document/documents.h"
#include "bench_engine.h"
#include "support/fixtures.h"

namespace {

// Lines of about 60 characters, numbered so that no two are alike.
std::string lines_of_text(int count) {
  std::string text;
  for (int line = 0; line < count; ++line) {
    text += "Line " + std::to_string(line + 1) + " of the minutes: budget approved, members present.\n";
  }
  return text;
}

double median_ms(Engine& engine, const std::string& pdf, int lines, int rounds) {
  const NewText added{.x = 36, .y = 36, .text = lines_of_text(lines), .size = 2, .color = "#000000"};
  return median_edit_ms(engine, pdf, rounds, [&](Engine& on, DocumentId id) { return add_text(on, id, 0, added); });
}

}  // namespace

// With an argument, the number of rounds of each size (5 by default).
int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  Engine engine = start_bench_engine();
  // 2,000 lines of 2 points (the smallest size) fit on a page 5,200
  // points high.
  FixturePage page;
  page.height = 5200;
  const std::string pdf = make_pdf({page});
  std::printf("%-10s %10s %12s %7s %6s\n", "lines", "ms", "ms per line", "ratio", "load");
  const double small = median_ms(engine, pdf, 200, rounds);
  std::printf("%-10s %10.1f %12.3f %7s %6.1f\n", "200", small, small / 200, "1.00x", load_average());
  const double large = median_ms(engine, pdf, 2000, rounds);
  std::printf("%-10s %10.1f %12.3f %6.2fx %6.1f\n", "2,000", large, large / 2000, large / small, load_average());
  return 0;
}
