// Without any PDFium library to find, the engine still runs and every
// document command fails with "PDFIUM_UNAVAILABLE" naming every place tried.
// Its own process: the library is loaded (or not) once per process.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "pdf/engine/engine_handle.h"
#include "support/fixtures.h"
#include "support/in_process.h"

TEST(PdfiumMissing, OpenFailsListingEveryCandidate) {
  const auto empty = fresh_test_dir("pdfium-missing-empty");
  ASSERT_EQ(::setenv("PDFIUM_DYNAMIC_LIB_PATH", empty.c_str(), 1), 0);
  const auto file = write_fixture(fresh_test_dir("pdfium-missing") / "a.pdf", make_lettered_pdf(1));

  PdfiumSearch search{std::nullopt, "/nonexistent-build-folder"};
  auto candidates = pdfium_library_candidates(search);
  ASSERT_EQ(candidates.front(), empty / "libpdfium.so");

  StateRegistry states;
  states.put(start_engine(search));
  InProcessHost host;
  TaskRuntime runtime(1);
  CommandContext context{states, host, runtime};
  const Json reply = call_in_process(context, "pdf_open", {{"path", file.string()}});

  ASSERT_TRUE(reply.contains("err")) << reply.dump();
  EXPECT_EQ(reply["err"]["code"], "PDFIUM_UNAVAILABLE");
  std::string expected = "PDFium library not found (tried: ";
  for (size_t i = 0; i < candidates.size(); ++i) expected += (i ? ", " : "") + candidates[i].string();
  expected += ")";
  EXPECT_EQ(reply["err"]["message"], expected);
}
