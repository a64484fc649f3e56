// The render cache: what counts as the same render, what a hit costs, how
// it forgets. Engine-side functions on an in-process engine, where the
// identity of a buffer shows whether it was rendered again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf/document/documents.h"
#include "pdf/render/render_page.h"
#include "support/engine.h"
#include "support/fixtures.h"

namespace {

SharedBytes bytes_of_length(size_t length) { return std::make_shared<ByteBuffer>(length); }

bool same_bytes(const SharedBytes& a, const SharedBytes& b) {
  return a && b && std::ranges::equal(a->span(), b->span());
}

RenderKey key_of_page(uint32_t page) { return RenderKey{1, 1, page, 1000, std::nullopt, false}; }

}  // namespace

TEST(RenderCache, ForgetsTheLeastRecentlyUsedEntryFirst) {
  RenderCache cache(100);
  cache_render(cache, key_of_page(0), bytes_of_length(40));
  cache_render(cache, key_of_page(1), bytes_of_length(40));
  ASSERT_TRUE(lookup_render(cache, key_of_page(0)));  // page 1 is now the oldest use
  cache_render(cache, key_of_page(2), bytes_of_length(40));
  EXPECT_TRUE(lookup_render(cache, key_of_page(0)));
  EXPECT_FALSE(lookup_render(cache, key_of_page(1)));
  EXPECT_TRUE(lookup_render(cache, key_of_page(2)));
  EXPECT_EQ(cache.used, 80u);

  // Replacing an entry counts its new length only.
  cache_render(cache, key_of_page(2), bytes_of_length(10));
  EXPECT_EQ(cache.used, 50u);
  // A buffer larger than the whole budget is not kept and evicts nothing.
  cache_render(cache, key_of_page(3), bytes_of_length(101));
  EXPECT_FALSE(lookup_render(cache, key_of_page(3)));
  EXPECT_EQ(cache.entries.size(), 2u);
  // One that fits only alone pushes out everything else.
  cache_render(cache, key_of_page(4), bytes_of_length(100));
  EXPECT_EQ(cache.entries.size(), 1u);
  EXPECT_EQ(cache.used, 100u);

  purge_document_renders(cache, 2);
  EXPECT_EQ(cache.used, 100u);
  purge_document_renders(cache, 1);
  EXPECT_EQ(cache.used, 0u);
  EXPECT_TRUE(cache.entries.empty());
}

TEST(RenderCache, RepeatedRendersAreServedFromTheCache) {
  Engine engine = make_test_engine();
  std::vector<FixturePage> pages(2);
  pages[0].text = "Cached";
  const DocumentId doc = open_test_document(engine, make_pdf(pages));
  const DocumentId other = open_test_document(engine, make_lettered_pdf(1));
  RenderCache& cache = engine.render_cache;

  auto render = [&](RenderRequest request) {
    auto bytes = render_page(engine, request);
    EXPECT_TRUE(bytes) << bytes.error().code;
    return bytes ? *bytes : nullptr;
  };
  const RenderRequest page{doc, 0, 1.0f};
  const SharedBytes first = render(page);
  ASSERT_TRUE(first);
  EXPECT_EQ(cache.used, first->size());
  // The very same buffer comes back: no render and no copy.
  EXPECT_EQ(render(page).get(), first.get());
  // Scales equal to the thousandth share the entry.
  EXPECT_EQ(render({doc, 0, 1.0001f}).get(), first.get());

  RenderRequest as_png = page;
  as_png.png = true;
  const SharedBytes png = render(as_png);
  EXPECT_NE(png.get(), first.get());
  EXPECT_EQ(render(as_png).get(), png.get());

  // Two tiles that clip to the same pixels are still two requests.
  RenderRequest edge = page;
  edge.tile = Tile{600, 0, 100, 10};
  RenderRequest wider_edge = page;
  wider_edge.tile = Tile{600, 0, 200, 10};
  const SharedBytes edge_bytes = render(edge);
  const SharedBytes wider_bytes = render(wider_edge);
  EXPECT_NE(edge_bytes.get(), wider_bytes.get());
  EXPECT_TRUE(same_bytes(edge_bytes, wider_bytes));
  EXPECT_EQ(cache.entries.size(), 4u);

  // A refused request neither reads nor changes the cache.
  const uint64_t tick = cache.tick;
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f}) {
    auto refused = render_page(engine, {doc, 0, bad});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "INVALID_SCALE");
  }
  EXPECT_EQ(cache.tick, tick);

  // A changed document misses its old renders.
  engine.documents.at(doc).revision += 1;
  const SharedBytes after_change = render(page);
  EXPECT_NE(after_change.get(), first.get());
  EXPECT_TRUE(same_bytes(after_change, first));

  // Closing drops the document's entries and only those.
  const SharedBytes kept = render({other, 0, 1.0f});
  const uint64_t used_before = cache.used;
  uint64_t closing = 0;
  for (const auto& [key, entry] : cache.entries) {
    if (key.doc == doc) closing += entry.bytes->size();
  }
  EXPECT_TRUE(close_document(engine, doc));
  EXPECT_EQ(cache.used, used_before - closing);
  ASSERT_EQ(cache.entries.size(), 1u);
  EXPECT_EQ(cache.entries.begin()->second.bytes.get(), kept.get());
}

TEST(RenderCache, EvictedBuffersServeLaterRendersOnlyOnceNothingHoldsThem) {
  Engine engine = make_test_engine();
  std::vector<FixturePage> pages(3);
  pages[0].text = "A";
  pages[1].text = "B";
  pages[2].text = "C";
  const DocumentId doc = open_test_document(engine, make_pdf(pages));
  engine.render_cache = RenderCache(8 + 612 * 792 * 4);  // room for one page

  auto render = [&](uint32_t page) {
    auto bytes = render_page(engine, {doc, page, 1.0f});
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : nullptr;
  };
  // A reply still being delivered keeps its pixels, even once evicted.
  SharedBytes held = render(0);
  const ByteBuffer before = ByteBuffer::copy_of(held->span());
  const uint8_t* held_memory = held->data();
  SharedBytes second = render(1);  // evicts page 0
  SharedBytes third = render(2);   // evicts page 1
  EXPECT_NE(third->data(), held_memory);
  EXPECT_TRUE(std::ranges::equal(held->span(), before.span()));

  // Once nothing but the cache holds it, an evicted buffer's memory serves
  // the next render.
  const uint8_t* third_memory = third->data();
  second.reset();
  third.reset();
  SharedBytes again = render(0);  // evicts page 2, whose memory is now free
  SharedBytes next = render(1);
  EXPECT_EQ(next->data(), third_memory);
}
