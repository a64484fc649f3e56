// Page renders in helper processes: the render messages, the pixels the
// helpers draw (the engine's own, byte for byte), their failures, and a pool
// that is stopped part way.

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "pdf/document/documents.h"
#include "pdf/render/worker_render.h"
#include "pdf/convert/page_export.h"
#include "pdf/textworker/page_render_pool.h"
#include "pdf/textworker/render_pool_plan.h"
#include "pdf/textworker/text_frames.h"
#include "pdf/textworker/worker_process.h"
#include "support/corpus.h"
#include "support/fixtures.h"
#include "support/test_engine.h"

namespace {

std::span<const uint8_t> payload_of(const std::string& frame) {
  return {reinterpret_cast<const uint8_t*>(frame.data()) + 4, frame.size() - 4};
}

DocumentId open_bytes(const std::string& pdf, const std::optional<std::string>& password = std::nullopt) {
  return *try_open_test_document(pdf, "helpers.pdf", password);
}

// The plan of every page of a document at scale, for the real helper.
RenderPoolPlan plan_for(DocumentId id, float scale, bool rgba, unsigned helpers) {
  return *on_test_engine([&](Engine& engine) -> Result<RenderPoolPlan> {
    ::setenv(kTextWorkerVariable, QV_TEXT_WORKER, 1);
    OpenDocument& document = **get_document(engine, id);
    auto plan = render_pool_plan(engine, document);
    ::unsetenv(kTextWorkerVariable);
    if (!plan) return fail(command_error("NO_HELPERS"));
    for (uint32_t page = 0; page < document.page_count(); ++page) {
      plan->renders.push_back({page, document.page_sizes[page], scale, rgba});
    }
    plan->helpers = helpers;
    return *plan;
  });
}

// The engine's own renders of every page: render_page_rgba for R, G, B, A,
// render_page_bgra otherwise.
std::vector<Result<PageImage>> engine_images(DocumentId id, float scale, bool rgba, uint32_t max_pages = 1000) {
  return *on_test_engine([&](Engine& engine) -> Result<std::vector<Result<PageImage>>> {
    std::vector<Result<PageImage>> images;
    const uint32_t count = std::min((*get_document(engine, id))->page_count(), max_pages);
    for (uint32_t page = 0; page < count; ++page) {
      images.push_back(rgba ? render_page_rgba(engine, id, page, scale) : render_page_bgra(engine, id, page, scale));
    }
    return images;
  });
}

struct Taken {
  std::vector<std::optional<Result<PageImage>>> images;
  PageRenderPool::Counts counts;
};

// Takes every render in order. The pool first gets buffers full of junk
// back, so the helpers' images must overwrite every byte of a reused one.
Taken take_renders(RenderPoolPlan plan) {
  const size_t count = plan.renders.size();
  auto pool = PageRenderPool::start(std::move(plan));
  for (int i = 0; i < 3; ++i) pool->give_back(Bytes(size_t{1} << 20, 0xAB));
  Taken out;
  for (size_t index = 0; index < count; ++index) out.images.push_back(pool->take(index));
  EXPECT_FALSE(pool->take(count).has_value());
  out.counts = pool->counts();
  return out;
}

bool same_image(const PageImage& a, const PageImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

void expect_engine_images(const std::vector<Result<PageImage>>& mine, const Taken& theirs, const std::string& name) {
  ASSERT_EQ(mine.size(), theirs.images.size()) << name;
  for (size_t page = 0; page < mine.size(); ++page) {
    const auto& image = theirs.images[page];
    ASSERT_TRUE(image.has_value()) << name << " page " << page;
    ASSERT_EQ(mine[page].has_value(), image->has_value()) << name << " page " << page;
    if (mine[page]) EXPECT_TRUE(same_image(*mine[page], **image)) << name << " page " << page;
    else EXPECT_EQ(mine[page].error().code, image->error().code) << name << " page " << page;
  }
}

bool has_unreaped_children() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) != -1 || errno != ECHILD;
}

}  // namespace

TEST(RenderFrames, RenderRequestsAndImageHeadersTravelWhole) {
  const RenderRequest sent{7, {612.5f, 792.25f}, 2.0833333f, true};
  auto decoded = decode_request(payload_of(encode_request(sent)));
  ASSERT_TRUE(decoded && std::holds_alternative<RenderRequest>(*decoded));
  const auto& render = std::get<RenderRequest>(*decoded);
  EXPECT_EQ(render.page, 7u);
  EXPECT_EQ(render.size.width, 612.5f);
  EXPECT_EQ(render.size.height, 792.25f);
  EXPECT_EQ(render.scale, 2.0833333f);
  EXPECT_TRUE(render.rgba);

  std::string bad_flag = encode_request(sent);
  bad_flag.back() = 2;
  EXPECT_FALSE(decode_request(payload_of(bad_flag)));
  std::string too_long = encode_request(sent) + "x";
  EXPECT_FALSE(decode_request(payload_of(too_long)));

  auto header = encode_image_header(3, 1275, 1650);
  ASSERT_TRUE(header);
  ASSERT_EQ(header->size(), kImageHeaderBytes);
  uint32_t length = 0;
  std::memcpy(&length, header->data(), 4);
  EXPECT_EQ(length, 1275u * 1650u * 4u + 13u);
  const ImageHeader read = decode_image_header(
      std::span<const uint8_t, 12>(reinterpret_cast<const uint8_t*>(header->data()) + 5, 12));
  EXPECT_EQ(read.page, 3u);
  EXPECT_EQ(read.width, 1275u);
  EXPECT_EQ(read.height, 1650u);
  // A frame longer than its 32-bit length can say is never started.
  EXPECT_FALSE(encode_image_header(0, 65536, 16384));
}

TEST(RenderHelpers, DrawExactlyTheEnginesPixels) {
  FixturePage upright;
  upright.lines = {"Hello world", "Second line with more words"};
  upright.extra_content = "0 0 1 rg 100 100 200 50 re f";
  FixturePage turned = upright;
  turned.rotate = 90;
  turned.crop_box = std::vector<float>{50, 100, 562, 742};
  FixturePage wide = upright;
  wide.width = 900.3f;
  wide.height = 300.7f;
  wide.rotate = 270;
  const std::string plain = make_pdf({upright, turned, wide, FixturePage{}});
  const DocumentId id = open_bytes(plain);
  const DocumentId form = open_bytes(make_red_form_field_pdf());
  const DocumentId locked = open_bytes(encrypt_pdf(plain, "secret", "owner", 4), "secret");

  struct Case {
    const char* name;
    DocumentId doc;
    float scale;
    bool rgba;
    unsigned helpers;
    size_t max_bytes_ahead;
  } cases[] = {
      {"B, G, R, A", id, 1.5f, false, 2, size_t{256} << 20},
      {"R, G, B, A at 150 dpi", id, 150.0f / 72, true, 3, size_t{256} << 20},
      {"one page ahead at a time", id, 0.7f, true, 2, 1},
      {"form field", form, 2.0f, false, 1, size_t{256} << 20},
      {"encrypted", locked, 1.0f, true, 2, size_t{256} << 20},
  };
  for (const auto& c : cases) {
    RenderPoolPlan plan = plan_for(c.doc, c.scale, c.rgba, c.helpers);
    plan.max_bytes_ahead = c.max_bytes_ahead;
    const Taken taken = take_renders(std::move(plan));
    expect_engine_images(engine_images(c.doc, c.scale, c.rgba), taken, c.name);
    EXPECT_EQ(taken.counts.failed, 0u) << c.name;
    EXPECT_EQ(taken.counts.started, c.helpers) << c.name;
  }
  // The form field is drawn (red), not only the page (white).
  const auto form_images = engine_images(form, 1.0f, true);
  ASSERT_TRUE(form_images[0]);
  const PageImage& red = *form_images[0];
  const size_t middle = (size_t{red.height / 2} * red.width + red.width / 2) * 4;
  EXPECT_EQ(red.pixels[middle], 0xFF);
  EXPECT_EQ(red.pixels[middle + 1], 0x00);
  EXPECT_FALSE(has_unreaped_children());
}

TEST(RenderHelpers, DrawTheEnginesPixelsOfCorpusFiles) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  int compared = 0;
  for (size_t i = 0; i < files.size(); i += 9) {
    auto id = try_open_test_document(read_file_bytes(files[i]), "corpus.pdf");
    if (!id) continue;
    RenderPoolPlan plan = plan_for(*id, 0.5f, true, 2);
    if (plan.renders.empty()) continue;
    if (plan.renders.size() > 12) plan.renders.resize(12);
    const auto mine = engine_images(*id, 0.5f, true, static_cast<uint32_t>(plan.renders.size()));
    expect_engine_images(mine, take_renders(std::move(plan)), files[i].filename().string());
    on_test_engine([&](Engine& engine) -> Result<bool> { return close_document(engine, *id); });
    ++compared;
  }
  EXPECT_GT(compared, 10);
  EXPECT_FALSE(has_unreaped_children());
}

TEST(RenderHelpers, AFailingHelperCostsOnlyThePageItFailsOn) {
  std::vector<std::vector<std::string>> lines;
  for (int page = 0; page < 24; ++page) lines.push_back({"page " + std::to_string(page)});
  const DocumentId id = open_bytes(make_text_pdf(lines));
  const auto mine = engine_images(id, 0.5f, true);

  struct Case {
    const char* variable;
    uint32_t page;
  } cases[] = {{"QV_FAILING_WORKER_CRASH", 5}, {"QV_FAILING_WORKER_GARBAGE", 11}};
  for (const auto& c : cases) {
    RenderPoolPlan plan = plan_for(id, 0.5f, true, 2);
    plan.program = QV_FAILING_TEXT_WORKER;
    ::setenv(c.variable, std::to_string(c.page).c_str(), 1);
    const Taken taken = take_renders(std::move(plan));
    ::unsetenv(c.variable);

    // The page fails on its helper and again, alone, on a replacement; the
    // pages sent with it the first time are drawn on the second try. After
    // the second failure another replacement starts only when work is left
    // by then, which depends on how far the other helper has come. On a
    // busy machine the replacement may fail before it has opened the
    // document, which does not count as a failure of a page; the page is
    // then settled as lost without a third try.
    EXPECT_GE(taken.counts.failed, 1u) << c.variable;
    EXPECT_LE(taken.counts.failed, 2u) << c.variable;
    EXPECT_GE(taken.counts.started, 3u) << c.variable;
    EXPECT_LE(taken.counts.started, 4u) << c.variable;
    for (uint32_t page = 0; page < mine.size(); ++page) {
      const auto& image = taken.images[page];
      ASSERT_TRUE(image.has_value()) << c.variable << " page " << page;
      if (page == c.page) {
        ASSERT_FALSE(image->has_value()) << c.variable;
        EXPECT_EQ(image->error().code, "PDFIUM_ERROR") << c.variable;
      } else {
        ASSERT_TRUE(image->has_value()) << c.variable << " page " << page;
        EXPECT_TRUE(same_image(*mine[page], **image)) << c.variable << " page " << page;
      }
    }
    EXPECT_FALSE(has_unreaped_children()) << c.variable;
  }
}

TEST(RenderHelpers, RendersStayWithTheEngineWhenNoHelperCanServe) {
  const DocumentId id = open_bytes(make_lettered_pdf(6));
  RenderPoolPlan missing = plan_for(id, 1.0f, false, 2);
  missing.program = "/nonexistent/quorvane-text-worker";
  RenderPoolPlan miscounted = plan_for(id, 1.0f, false, 2);
  miscounted.page_count = 7;  // the helpers count 6 pages
  for (RenderPoolPlan* plan : {&missing, &miscounted}) {
    const Taken taken = take_renders(*plan);
    for (const auto& image : taken.images) EXPECT_FALSE(image.has_value());
    EXPECT_EQ(taken.counts.failed, 0u);
  }
  EXPECT_FALSE(has_unreaped_children());
}

TEST(RenderHelpers, ClaimedRendersAreLeftToTheConsumer) {
  const DocumentId id = open_bytes(make_lettered_pdf(8));
  const auto mine = engine_images(id, 1.0f, false);
  RenderPoolPlan plan = plan_for(id, 1.0f, false, 2);
  // One render admitted at a time: nothing past the first starts before the
  // first is taken.
  plan.max_bytes_ahead = 1;
  auto pool = PageRenderPool::start(std::move(plan));
  EXPECT_TRUE(pool->claim(7));
  EXPECT_TRUE(pool->claim(3));
  EXPECT_FALSE(pool->claim(3));
  EXPECT_FALSE(pool->claim(8));
  for (size_t index = 0; index < 8; ++index) {
    auto image = pool->take(index);
    if (index == 3 || index == 7) {
      EXPECT_FALSE(image.has_value()) << index;
      continue;
    }
    ASSERT_TRUE(image.has_value() && image->has_value()) << index;
    EXPECT_TRUE(same_image(*mine[index], **image)) << index;
    EXPECT_FALSE(pool->claim(index)) << index;
  }
  EXPECT_EQ(pool->counts().rendered, 6u);
  pool.reset();
  EXPECT_FALSE(has_unreaped_children());
}

TEST(RenderHelpers, AStoppedPoolEndsAndReapsItsHelpers) {
  std::vector<std::vector<std::string>> lines(60, std::vector<std::string>{"some text"});
  const DocumentId id = open_bytes(make_text_pdf(lines));
  {
    // Stopped by its flag after two pages: the rest end drawn or left to the
    // engine, never waited for in vain.
    RenderPoolPlan plan = plan_for(id, 1.0f, true, 3);
    plan.stop = std::make_shared<std::atomic<bool>>(false);
    auto stop = plan.stop;
    auto pool = PageRenderPool::start(std::move(plan));
    ASSERT_TRUE(pool->take(0).value().has_value());
    ASSERT_TRUE(pool->take(1).value().has_value());
    stop->store(true);
    for (size_t index = 2; index < 60; ++index) {
      auto image = pool->take(index);
      if (image) {
        EXPECT_TRUE(image->has_value()) << index;
      }
    }
  }
  EXPECT_FALSE(has_unreaped_children());
  {
    // Destroyed with every render untaken.
    auto pool = PageRenderPool::start(plan_for(id, 1.0f, true, 3));
    ASSERT_TRUE(pool->take(0).value().has_value());
  }
  EXPECT_FALSE(has_unreaped_children());
}
