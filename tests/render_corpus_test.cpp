// Page 0 of every PDF of the shared corpus that opens renders to pixels or
// answers a command error; nothing crashes the driver. With a sanitizer
// build of the driver available (QV_SANITIZED_DRIVER), the same run also has
// to be free of reports.

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/driver.h"

namespace {

void render_first_pages(const DriverOptions& options) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not beside this checkout";

  // One request at a time: the documents that open take ids 1, 2, ... in
  // file order, and every possible id is rendered once all are open.
  std::vector<DriverJson> requests;
  for (size_t i = 0; i < files.size(); ++i) {
    requests.push_back(request("open " + std::to_string(i), "pdf_open", {{"path", files[i].string()}}));
  }
  for (size_t id = 1; id <= files.size(); ++id) {
    requests.push_back(request("render " + std::to_string(id), "pdf_render",
                               {{"doc", id}, {"page", 0}, {"scale", 1}, {"tile", {0, 0, 2048, 2048}}}));
  }
  const auto run = run_driver(requests, options);
  ASSERT_EQ(run.exit_code, 0) << "the driver did not survive the corpus";

  size_t opened = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& reply = run.reply("open " + std::to_string(i));
    if (!reply.contains("ok")) continue;
    ++opened;
    ASSERT_EQ(reply["ok"]["id"], opened) << files[i];
    const auto& render = run.reply("render " + std::to_string(opened));
    const std::string label = files[i].filename().string() + ": " + render.dump();
    if (render.contains("err")) {
      ASSERT_TRUE(render["err"].is_object()) << label;
      EXPECT_NE(render["err"]["code"], "DOCUMENT_NOT_FOUND") << label;
      if (reply["ok"]["pageCount"] > 0) {
        EXPECT_NE(render["err"]["code"], "PAGE_OUT_OF_RANGE") << label;
      }
      continue;
    }
    // The length agrees with the header.
    const std::string head = render["head"];
    auto u32 = [&](size_t at) { return static_cast<uint64_t>(std::stoul(head.substr(at, 8), nullptr, 16)); };
    auto swap = [](uint64_t v) { return ((v & 0xff) << 24) | ((v & 0xff00) << 8) | ((v >> 8) & 0xff00) | (v >> 24); };
    EXPECT_EQ(render["bytes"], 8 + swap(u32(0)) * swap(u32(8)) * 4) << label;
  }
  EXPECT_GT(opened, files.size() / 2);
}

}  // namespace

TEST(RenderCorpus, FirstPageOfEveryFileThatOpens) { render_first_pages({}); }

TEST(RenderCorpus, SanitizedDriverRendersEveryFirstPageWithoutReports) {
  const auto options = sanitized_driver_options();
  if (!options) GTEST_SKIP() << "no sanitizer build of the driver in this build";
  render_first_pages(*options);
}
