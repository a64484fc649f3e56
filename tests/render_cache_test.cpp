// The render cache: what counts as the same render, what a hit costs, how
// it forgets. Engine-side functions on an in-process engine, where the
// identity of a buffer shows whether it was rendered again.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <limits>
#include <string>

#include "pdf/document/documents.h"
#include "pdf/render/render_page.h"
#include "pdf/render/warm_buffer.h"
#include "support/engine.h"
#include "support/fixtures.h"

namespace {

SharedBytes bytes_of_length(size_t length) { return std::make_shared<ByteBuffer>(length); }

bool same_bytes(const SharedBytes& a, const SharedBytes& b) {
  return a && b && std::ranges::equal(a->span(), b->span());
}

RenderKey key_of_page(uint32_t page) { return RenderKey{1, 1, page, 1000, std::nullopt, false}; }

// Content drawing random colours over the whole Letter page, two by two
// pixels at scale 1: pixels that do not pack.
std::string colour_noise_image() {
  constexpr int kWidth = 306;
  constexpr int kHeight = 396;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string data;
  data.reserve(kWidth * kHeight * 6 + 1);
  uint32_t state = 2024;
  for (int i = 0; i < kWidth * kHeight * 3; ++i) {
    state = state * 1103515245u + 12345u;
    const uint8_t value = static_cast<uint8_t>(state >> 16);
    data += kHex[value >> 4];
    data += kHex[value & 15];
  }
  return "q 612 0 0 792 0 0 cm BI /W " + std::to_string(kWidth) + " /H " + std::to_string(kHeight) +
         " /CS /RGB /BPC 8 /F /AHx ID " + data + "> EI Q";
}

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
  // The cache keeps the page packed, a small share of its pixel bytes.
  ASSERT_EQ(cache.entries.size(), 1u);
  EXPECT_EQ(cache.used, cache.entries.begin()->second.length());
  // Packed into a slab, whose unused memory counts in the budget too.
  EXPECT_TRUE(cache.entries.begin()->second.block);
  EXPECT_EQ(cache.slab_used, cache.used);
  EXPECT_EQ(cache.held_bytes(), PackedSlabs::kSlabBytes + cache.frame_bytes + cache.pack_scratch.size());
  EXPECT_LT(cache.used, first->size() / 10);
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
    if (key.doc == doc) closing += entry.length();
  }
  EXPECT_TRUE(close_document(engine, doc));
  EXPECT_EQ(cache.used, used_before - closing);
  ASSERT_EQ(cache.entries.size(), 1u);
  EXPECT_EQ(cache.entries.begin()->first.doc, other);
  EXPECT_EQ(render({other, 0, 1.0f}).get(), kept.get());
}

TEST(RenderCache, RepliesAreDrawnIntoFramesThatOnlyIdleOnesReuse) {
  Engine engine = make_test_engine();
  std::vector<FixturePage> pages(3);
  pages[0].text = "A";
  pages[1].text = "B";
  pages[2].text = "C";
  const DocumentId doc = open_test_document(engine, make_pdf(pages));
  RenderCache& cache = engine.render_cache;

  auto render = [&](uint32_t page) {
    auto bytes = render_page(engine, {doc, page, 1.0f});
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : nullptr;
  };
  // A reply still being delivered keeps its pixels while later pages render.
  SharedBytes held = render(0);
  const ByteBuffer before = ByteBuffer::copy_of(held->span());
  SharedBytes second = render(1);
  EXPECT_NE(second->data(), held->data());
  const ByteBuffer page_one = ByteBuffer::copy_of(second->span());
  second.reset();
  SharedBytes third = render(2);  // reuses the memory of page 1, now idle
  EXPECT_TRUE(std::ranges::equal(held->span(), before.span()));
  EXPECT_EQ(cache.frames.size(), 2u);

  // Page 1's frame now holds page 2: its hit is unpacked into an idle frame
  // and equals what was drawn; page 0's hit is page 0's own frame.
  const uint8_t* third_memory = third->data();
  third.reset();
  SharedBytes again = render(1);
  EXPECT_EQ(again->data(), third_memory);
  EXPECT_TRUE(std::ranges::equal(again->span(), page_one.span()));
  EXPECT_EQ(render(0).get(), held.get());

  // The frames count in the budget, and closing the last document lets the
  // idle ones go.
  EXPECT_LE(cache.held_bytes(), cache.budget);
  EXPECT_GT(cache.frame_bytes, 0u);
  held.reset();
  again.reset();
  EXPECT_TRUE(close_document(engine, doc));
  EXPECT_EQ(cache.frame_bytes, 0u);
  EXPECT_TRUE(cache.frames.empty());
}

TEST(RenderCache, PixelsThatDoNotPackAreKeptAsTheReplyAndTheirMemoryReused) {
  Engine engine = make_test_engine();
  std::vector<FixturePage> pages(2);
  for (auto& page : pages) page.extra_content = colour_noise_image();
  const DocumentId doc = open_test_document(engine, make_pdf(pages));
  const size_t page_bytes = 8 + 612 * 792 * 4;
  // Room for one page, the packing scratch and one more frame, not for two
  // pages.
  engine.render_cache = RenderCache(page_bytes * 2 + page_bytes / 4);
  RenderCache& cache = engine.render_cache;

  auto render = [&](uint32_t page) {
    auto bytes = render_page(engine, {doc, page, 1.0f});
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : nullptr;
  };
  SharedBytes first = render(0);
  ASSERT_EQ(cache.entries.size(), 1u);
  EXPECT_EQ(cache.entries.begin()->second.bytes.get(), first.get());
  EXPECT_FALSE(cache.entries.begin()->second.packed);
  const uint8_t* first_memory = first->data();
  first.reset();
  // Rendering page 1 evicts page 0, whose buffer nothing else holds: its
  // memory is drawn into again.
  SharedBytes second = render(1);
  EXPECT_EQ(second->data(), first_memory);
  EXPECT_LE(cache.held_bytes(), cache.budget);
}

TEST(WarmBuffer, IsHandedOutOnceAndOnlyForLengthsItServes) {
  constexpr size_t kCapacity = 1 << 20;
  auto warm = WarmBuffer::start(kCapacity);
  ASSERT_TRUE(warm);
  for (int i = 0; i < 2000 && warm->written() < kCapacity; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(warm->take(kCapacity + 1));
  EXPECT_FALSE(warm->take(kCapacity / 4 - 1));
  auto buffer = warm->take(kCapacity / 2);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->size(), kCapacity / 2);
  EXPECT_EQ(buffer->capacity(), kCapacity);
  EXPECT_FALSE(warm->take(kCapacity / 2));
}

TEST(WarmBuffer, TakenWhileBeingWrittenStopsTheWriterFirst) {
  // Large enough that the writer is still at work when it is taken; the
  // buffer must then be the taker's alone: the writer writes no more.
  constexpr size_t kCapacity = size_t{64} << 20;
  auto warm = WarmBuffer::start(kCapacity);
  ASSERT_TRUE(warm);
  std::shared_ptr<ByteBuffer> buffer;
  for (int i = 0; i < 5000 && !buffer; ++i) {
    buffer = warm->take(kCapacity);
    if (!buffer) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(buffer);
  const size_t written = warm->written();
  EXPECT_LE(written, kCapacity);
  // The writer writes the first byte of each 4 KiB page: mark the pages it
  // would come to next.
  const size_t end = std::min(kCapacity, written + (size_t{4} << 20));
  for (size_t at = written; at < end; at += 4096) buffer->data()[at] = 0xAB;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(warm->written(), written);
  for (size_t at = written; at < end; at += 4096) ASSERT_EQ(buffer->data()[at], 0xAB) << at;
}

TEST(PackedSlabs, CarvesBlocksInOrderAndReusesSlabsNoBlockUses) {
  PackedSlabs slabs;
  constexpr size_t kSlab = PackedSlabs::kSlabBytes;
  EXPECT_FALSE(slabs.allocate(0));
  EXPECT_FALSE(slabs.allocate(PackedSlabs::kMaxBlock + 1));

  auto first = slabs.allocate(1000);
  auto second = slabs.allocate(2000);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->block.slab, second->block.slab);
  EXPECT_EQ(second->block.offset, 1000u);
  EXPECT_EQ(second->out.data(), first->out.data() + 1000);
  EXPECT_EQ(slabs.held_bytes(), kSlab);

  // A block that does not fit the rest of the slab starts another one.
  std::vector<PackedSlabs::NewBlock> more;
  for (size_t carved = 3000; carved + PackedSlabs::kMaxBlock <= kSlab; carved += PackedSlabs::kMaxBlock) {
    more.push_back(*slabs.allocate(PackedSlabs::kMaxBlock));
  }
  auto next = slabs.allocate(PackedSlabs::kMaxBlock);
  ASSERT_TRUE(next);
  EXPECT_NE(next->block.slab, first->block.slab);
  EXPECT_EQ(next->block.offset, 0u);
  EXPECT_EQ(slabs.held_bytes(), 2 * kSlab);

  // A slab is idle only once every block of it is gone.
  const uint8_t* first_memory = first->out.data();
  first.reset();
  second.reset();
  EXPECT_FALSE(slabs.release_idle_slab());
  more.clear();
  // The idle slab is carved again from its start once the slab in use is
  // full: memory already written.
  std::vector<PackedSlabs::NewBlock> filling;
  for (size_t carved = PackedSlabs::kMaxBlock; carved + PackedSlabs::kMaxBlock <= kSlab;
       carved += PackedSlabs::kMaxBlock) {
    filling.push_back(*slabs.allocate(PackedSlabs::kMaxBlock));
  }
  auto reused = slabs.allocate(PackedSlabs::kMaxBlock);
  ASSERT_TRUE(reused);
  EXPECT_EQ(reused->out.data(), first_memory);
  EXPECT_EQ(slabs.held_bytes(), 2 * kSlab);

  // Idle slabs are let go one at a time.
  reused.reset();
  EXPECT_TRUE(slabs.release_idle_slab());
  EXPECT_EQ(slabs.held_bytes(), kSlab);
  EXPECT_FALSE(slabs.release_idle_slab());
  next.reset();
  filling.clear();
  EXPECT_TRUE(slabs.release_idle_slab());
  EXPECT_EQ(slabs.held_bytes(), 0u);
}
