// Resource names across program runs: the name counter starts again with
// every run, so a second run can make the very name an earlier run stored.
// Such a name is skipped, and the earlier stamp keeps its own font.

#include <gtest/gtest.h>

#include <cstdio>

#include <qpdf/QPDF.hh>

#include "pdf/document/documents.h"
#include "pdf/stamp/stamp_edits.h"
#include "support/tools.h"
#include "support/fixtures.h"
#include "support/test_engine.h"

namespace fs = std::filesystem;

namespace {

TextStamp header(const std::string& text, StampSlot slot) {
  TextStamp stamp;
  stamp.kind = StampKind::header;
  stamp.items = {{slot, text}};
  return stamp;
}

}  // namespace

TEST(StampResourceNames, ARestartedCounterNeverReplacesAnEarlierStampsFont) {
  const DocumentId doc = open_test_document(make_lettered_pdf(1));
  const auto same_instant = [] { return uint64_t{4242}; };
  {
    ResourceNamer first_run(same_instant);
    auto stamped = on_test_engine([&](Engine& engine) {
      return add_text_stamp(engine, doc, header("Kilo 123", StampSlot::top_left), "add_header_footer", first_run);
    });
    ASSERT_TRUE(stamped) << stamped.error().message;
  }
  ResourceNamer second_run(same_instant);  // the same first name again: "QvF42420"
  auto stamped = on_test_engine([&](Engine& engine) {
    return add_text_stamp(engine, doc, header("Zulu xyz", StampSlot::bottom_left), "add_header_footer", second_run);
  });
  ASSERT_TRUE(stamped) << stamped.error().message;

  auto bytes = on_test_engine([&](Engine& engine) -> Result<SharedBytes> {
    auto document = get_document(engine, doc);
    if (!document) return fail(document.error());
    return document_bytes((*document)->pdf);
  });
  ASSERT_TRUE(bytes);
  const fs::path file = fresh_test_dir("stamp-names") / "twice.pdf";
  write_fixture(file, std::string(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size()));

  QPDF qpdf;
  qpdf.processFile(file.string().c_str());
  QPDFObjectHandle page = qpdf.getAllPages().front();
  QPDFObjectHandle fonts = page.getKey("/Resources").getKey("/Font");
  EXPECT_TRUE(fonts.hasKey("/QvF42420"));
  EXPECT_TRUE(fonts.hasKey("/QvF42421"));
  const std::string text = run_tool("pdftotext " + file.string() + " -").output;
  EXPECT_NE(text.find("Kilo 123"), std::string::npos) << text;
  EXPECT_NE(text.find("Zulu xyz"), std::string::npos) << text;
}
