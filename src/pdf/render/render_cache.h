#pragma once
// The engine's store of finished render replies, keyed by everything that
// determines the bytes. It holds at most a fixed budget of reply bytes and
// forgets the least recently used entries first. Buffers are shared, never
// copied or changed: a hit hands out the very buffer that was stored.
// Engine thread only; no locks.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "lib/bytes.h"
#include "pdf/document/open_document.h"

// A rectangle of the full-page image at the requested scale, in pixels, from
// the image's top-left corner, y downwards.
struct Tile {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;

  bool operator==(const Tile&) const = default;
};

struct RenderKey {
  DocumentId doc = 0;
  // The document's revision when the render was made.
  uint64_t revision = 0;
  uint32_t page = 0;
  // 1,000 x scale, rounded half away from zero.
  uint32_t scale_milli = 0;
  // As requested, before clipping; none for a whole page.
  std::optional<Tile> tile;
  bool png = false;

  bool operator==(const RenderKey&) const = default;
};

struct RenderKeyHash {
  size_t operator()(const RenderKey& key) const;
};

struct RenderCache {
  static constexpr uint64_t kDefaultBudget = 201'326'592;  // 192 MiB

  struct Entry {
    SharedBytes bytes;
    // The tick of the entry's last use.
    uint64_t stamp = 0;
  };

  explicit RenderCache(uint64_t budget_bytes = kDefaultBudget) : budget(budget_bytes) {}

  std::unordered_map<RenderKey, Entry, RenderKeyHash> entries;
  uint64_t budget;
  // Sum of the lengths of the cached buffers.
  uint64_t used = 0;
  // Raised by every lookup and every insertion.
  uint64_t tick = 0;
  // The buffer of the last evicted entry that nothing else still held, kept
  // for the next render of the same length: reused memory is ready, while
  // fresh memory costs a page fault every 4 KiB on first touch. Released
  // when a purge leaves the cache empty.
  std::shared_ptr<ByteBuffer> spare;
};

// The cached bytes for key, which become the most recently used; none on a
// miss. Every call advances the tick.
std::optional<SharedBytes> lookup_render(RenderCache& cache, const RenderKey& key);

// Stores bytes under key (replacing an entry with the same key), then
// evicts the least recently used entries until the cache is within its
// budget. A buffer longer than the whole budget is not stored.
void cache_render(RenderCache& cache, const RenderKey& key, SharedBytes bytes);

// Drops every entry of the document (after it changed or closed).
void purge_document_renders(RenderCache& cache, DocumentId doc);

// A writable buffer of exactly length bytes for a new render: the spare one
// when its length matches, else a new (uninitialised) one.
std::shared_ptr<ByteBuffer> take_render_buffer(RenderCache& cache, size_t length);

// Keeps a buffer nobody else holds as the spare (a render's scratch pixels).
void recycle_render_buffer(RenderCache& cache, std::shared_ptr<ByteBuffer> buffer);
