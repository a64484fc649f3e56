// The recognition job in process, with a stand-in recogniser: results are
// taken in page order however the parallel recognitions finish, failures end
// the job with the error a page-at-a-time run would give, and cancelling or
// failing leaves the document as it was.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "pdf/document/documents.h"
#include "pdf/ocr/ocr_job.h"
#include "pdf/text/page_text.h"
#include "support/fixtures.h"
#include "support/recording_channel.h"
#include "support/test_engine.h"

namespace {

std::string summary(const std::vector<Json>& events) {
  std::string out;
  for (const Json& event : events) {
    const std::string type = event["type"];
    if (!out.empty()) out += " ";
    if (type == "progress") out += event["done"].dump() + "/" + event["total"].dump();
    else if (type == "done") out += "done:" + event["skipped"].dump();
    else if (type == "failed") out += "failed:" + event["code"].get<std::string>();
    else out += type;
  }
  return out;
}

// One word naming the page, placed near the top left of the image.
Result<std::vector<OcrLine>> page_word(const OcrPageImage& image, uint32_t page) {
  return std::vector<OcrLine>{{{{"page" + std::to_string(page), 72 * image.scale, 72 * image.scale,
                                 60 * image.scale, 12 * image.scale}}}};
}

struct JobRun {
  std::vector<Json> events;
  uint64_t id = 0;
};

JobRun run_job(DocumentId doc, OcrOptions options, PageRecognizer recognizer,
               const std::function<void(uint64_t)>& while_running = {}, OrientationReader orientation = {}) {
  auto channel = std::make_shared<RecordingChannel>();
  auto id = start_background_job("pdf-ocr", test_engine().queue, channel,
                                 [doc, options, recognizer, orientation](JobContext& job) {
                                   return ocr_document(job, doc, options, recognizer, orientation);
                                 });
  EXPECT_TRUE(id.has_value());
  if (while_running) while_running(*id);
  EXPECT_TRUE(channel->wait_final());
  return {channel->events(), *id};
}

Json state_of(DocumentId doc) {
  return on_test_engine([doc](Engine& e) { return document_state(e, doc); }).value();
}

std::u32string text_of(DocumentId doc, uint32_t page) {
  return on_test_engine([doc, page](Engine& e) { return page_text(e, doc, page); }).value()->chars;
}

// Page 2 carries text; the others show at most a letter. Each page has a
// width of its own, so a recogniser can tell them apart by image width.
std::string mixed_pdf() {
  return make_pdf({{612, 792, "A"}, {600, 792, "B"}, {612, 792, "", 0, std::nullopt, {"Some text already"}},
                   {590, 792, "D"}, {2000, 1000, ""}});
}

uint32_t page_of_image(const OcrPageImage& image) {
  switch (image.width) {
    case 2550: return 0;
    case 2500: return 1;
    case 2458: return 3;
    case 6000: return 4;
    default: return 99;
  }
}

}  // namespace

TEST(OcrJob, RenderScaleIs300DpiWithinSixThousandPixels) {
  EXPECT_FLOAT_EQ(ocr_render_scale(612, 792), 300.0f / 72.0f);
  EXPECT_FLOAT_EQ(ocr_render_scale(2000, 1000), 3.0f);
  EXPECT_FLOAT_EQ(ocr_render_scale(0, 0), 300.0f / 72.0f);
}

TEST(OcrJob, ParallelRecognitionKeepsPageOrder) {
  const DocumentId doc = open_test_document(mixed_pdf());
  const Json before = state_of(doc);
  std::atomic<int> running{0};
  std::atomic<int> most_at_once{0};
  std::mutex sizes_mutex;
  std::set<std::pair<uint32_t, uint32_t>> sizes;
  const bool parallel = std::thread::hardware_concurrency() > 1;
  // The first recognition (the wide page, rendered first) waits until a
  // second one has started, so that both overlap whatever the timing; the
  // Letter pages then finish in reverse order of their rendering.
  PageRecognizer recognizer = [&](const OcrPageImage& image) -> Result<std::vector<OcrLine>> {
    {
      std::lock_guard lock(sizes_mutex);
      most_at_once = std::max(most_at_once.load(), ++running);
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (parallel && image.width > 4000 && most_at_once.load() < 2 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (image.width < 4000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(image.width == 2550 ? 300 : 10));
    }
    {
      std::lock_guard lock(sizes_mutex);
      sizes.insert({image.width, image.height});
    }
    --running;
    return std::vector<OcrLine>{};
  };
  auto run = run_job(doc, {"eng", std::vector<uint32_t>{4, 0, 4, 2, 1}, true}, recognizer);
  EXPECT_EQ(summary(run.events), "0/4 1/4 2/4 3/4 4/4 done:1");
  EXPECT_EQ(run.events.back()["state"], before);  // nothing recognised, nothing written
  EXPECT_EQ(run.events.back()["outputs"], Json::array());
  if (parallel) {
    EXPECT_GT(most_at_once.load(), 1);
  }
  EXPECT_EQ(sizes, (std::set<std::pair<uint32_t, uint32_t>>{{2550, 3300}, {2500, 3300}, {6000, 3000}}));
}

TEST(OcrJob, RunsLandOnTheirOwnPagesAsOneUndoStep) {
  const DocumentId doc = open_test_document(mixed_pdf());
  const Json before = state_of(doc);
  // Earlier pages take longer, so recognitions finish in reverse order.
  PageRecognizer recognizer = [&](const OcrPageImage& image) -> Result<std::vector<OcrLine>> {
    const uint32_t page = page_of_image(image);
    std::this_thread::sleep_for(std::chrono::milliseconds(250 - 50 * std::min(page, 4u)));
    return page_word(image, page);
  };
  auto run = run_job(doc, {"eng", std::nullopt, true}, recognizer);
  ASSERT_EQ(summary(run.events), "0/5 1/5 2/5 3/5 4/5 5/5 done:1");
  const Json after = run.events.back()["state"];
  EXPECT_EQ(after["revision"], before["revision"].get<uint64_t>() + 1);
  EXPECT_EQ(after["undoLabel"], "ocr");
  EXPECT_EQ(after["canUndo"], true);
  for (uint32_t page : {0u, 1u, 3u, 4u}) {
    const std::u32string text = text_of(doc, page);
    const std::string word = "page" + std::to_string(page);
    EXPECT_NE(text.find(std::u32string(word.begin(), word.end())), std::u32string::npos) << page;
  }
  EXPECT_EQ(text_of(doc, 2).find(U"page"), std::u32string::npos);
}

TEST(OcrJob, FailuresEndTheJobAsOnePageAtATimeWould) {
  const DocumentId doc =
      open_test_document(make_pdf({{612, 792, "A"}, {600, 792, "B"}, {590, 792, "C"}, {2000, 1000, "D"}}));
  const Json before = state_of(doc);
  // The second page fails late; the fourth throws at once.
  PageRecognizer recognizer = [&](const OcrPageImage& image) -> Result<std::vector<OcrLine>> {
    const uint32_t page = page_of_image(image);
    if (page == 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return fail(command_error("OCR_FAILED"));
    }
    if (page == 4) throw std::runtime_error("recogniser broke");
    return std::vector<OcrLine>{};
  };
  auto run = run_job(doc, {"eng", std::nullopt, true}, recognizer);
  EXPECT_EQ(summary(run.events), "0/4 1/4 failed:OCR_FAILED");

  // An unexpected fault alone is reported as "INTERNAL".
  PageRecognizer throwing = [](const OcrPageImage&) -> Result<std::vector<OcrLine>> {
    throw std::runtime_error("recogniser broke");
  };
  EXPECT_EQ(summary(run_job(doc, {"eng", std::vector<uint32_t>{2}, true}, throwing).events),
            "0/1 failed:INTERNAL");
  EXPECT_EQ(state_of(doc), before);
}

TEST(OcrJob, ChecksBeforeTheFirstProgressEvent) {
  const DocumentId doc = open_test_document(make_lettered_pdf(2));
  const std::string protected_pdf = encrypt_pdf(make_lettered_pdf(1), "open", "owner", 4);
  auto bytes = std::make_shared<ByteBuffer>(ByteBuffer::copy_of(
      {reinterpret_cast<const uint8_t*>(protected_pdf.data()), protected_pdf.size()}));
  auto opened = on_test_engine([bytes](Engine& e) {
    return open_document(e, bytes, std::nullopt, "locked.pdf", std::string("open"));
  });
  ASSERT_TRUE(opened);
  const DocumentId locked = (*opened)["id"].get<DocumentId>();
  PageRecognizer never = [](const OcrPageImage&) -> Result<std::vector<OcrLine>> {
    ADD_FAILURE() << "nothing should be recognised";
    return std::vector<OcrLine>{};
  };
  struct Case {
    DocumentId doc;
    OcrOptions options;
    const char* expected;
  };
  const Case cases[] = {
      {doc, {"eng", std::vector<uint32_t>{0, 2}, true}, "failed:PAGE_OUT_OF_RANGE"},
      {doc + 1000, {"eng", std::nullopt, true}, "failed:DOCUMENT_NOT_FOUND"},
  };
  for (const auto& c : cases) EXPECT_EQ(summary(run_job(c.doc, c.options, never).events), c.expected);
  EXPECT_EQ(summary(run_job(locked, {"eng", std::nullopt, true}, never).events), "failed:OCR_ENCRYPTED");
}

TEST(OcrJob, CancelDuringTheLastPageEndsAfterItsProgress) {
  const DocumentId doc = open_test_document(make_lettered_pdf(1));
  const Json before = state_of(doc);
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  PageRecognizer recognizer = [&](const OcrPageImage& image) -> Result<std::vector<OcrLine>> {
    entered.set_value();
    released.wait();
    return page_word(image, 0);
  };
  auto run = run_job(doc, {"eng", std::nullopt, true}, recognizer, [&](uint64_t id) {
    entered.get_future().wait();
    EXPECT_TRUE(job_registry().cancel_job(id));
    release.set_value();
  });
  EXPECT_EQ(summary(run.events), "0/1 1/1 cancelled");
  EXPECT_EQ(state_of(doc), before);
}

TEST(OcrJob, PagesLyingOnTheirSideAreReadUprightOrCounted) {
  const DocumentId doc = open_test_document(make_pdf({{612, 792, "A"}, {600, 792, "B"}, {590, 792, "D"}}));
  // Page 0 reads upright. The words of pages 1 and 2 come out tall, as text
  // lying on its side does: page 1's orientation cannot be told, page 2
  // stands upright turned a quarter clockwise (3300 x 2458 pixels).
  PageRecognizer recognizer = [](const OcrPageImage& image) -> Result<std::vector<OcrLine>> {
    switch (image.width) {
      case 2550: return page_word(image, 0);
      case 3300: return page_word(image, 2);
      default: return std::vector<OcrLine>{{{{"lying", 100, 100, 40, 200, 90}}}};
    }
  };
  OrientationReader orientation = [](const OcrPageImage& image) -> Result<std::optional<PageOrientation>> {
    if (image.width == 2458) return PageOrientation{1, 3};
    return std::nullopt;
  };
  auto run = run_job(doc, {"eng", std::nullopt, true}, recognizer, {}, orientation);
  ASSERT_EQ(summary(run.events), "0/3 1/3 2/3 3/3 done:0");
  EXPECT_EQ(run.events.back()["unoriented"], 1);
  EXPECT_NE(text_of(doc, 0).find(U"page0"), std::u32string::npos);
  EXPECT_EQ(text_of(doc, 1).find(U"lying"), std::u32string::npos);
  // Page 2's word stood across the turned image at 72 points from its top
  // left, 60 long and 12 high: on the page it runs up the left side, from
  // 72 points above the bottom.
  const SharedPageText text = on_test_engine([doc](Engine& e) { return page_text(e, doc, 2); }).value();
  const size_t word = text->chars.find(U"page2");
  ASSERT_NE(word, std::u32string::npos);
  const Rect first = text->boxes[word];
  const Rect last = text->boxes[word + 4];
  EXPECT_NEAR(first.x + first.w / 2, 78, 6);
  EXPECT_NEAR(last.x + last.w / 2, 78, 6);
  EXPECT_GT(first.y, last.y);  // read upwards
  EXPECT_NEAR(first.y + first.h, 792 - 72, 4);
  EXPECT_NEAR(last.y, 792 - 132, 4);
}
