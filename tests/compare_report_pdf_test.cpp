// The report document without the engine: text that no installed font can
// draw ends the build instead of leaving a blank report, while characters
// some font lacks are only left out.

#include <gtest/gtest.h>

#include "pdf/compare/report/report_pdf.h"

namespace {

ReportPage one_text(const std::string& text) {
  ReportItem item;
  item.text = text;
  item.x = 40;
  item.y = 58;
  item.size = 18;
  return {item};
}

TEST(CompareReportPdf, TextNeedsAnInstalledFont) {
  const FontCandidates none{};
  auto blank = build_report_pdf({one_text("Report")}, {}, none);
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().code, "FONT_UNAVAILABLE");

  // U+E000 (private use) is in no installed font: the rest is drawn.
  auto partial = build_report_pdf({one_text("Report \xEE\x80\x80 end")}, {});
  ASSERT_TRUE(partial) << partial.error().code;
  const std::string bytes(reinterpret_cast<const char*>((*partial)->data()), (*partial)->size());
  EXPECT_EQ(bytes.rfind("%PDF-1.7", 0), 0u);
  EXPECT_NE(bytes.find("/FontFile2"), std::string::npos);
  EXPECT_EQ(bytes.find("/Info"), std::string::npos);
  EXPECT_NE(bytes.find("/ID"), std::string::npos);
}

}  // namespace
