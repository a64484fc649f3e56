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
#include <vector>

#include "lib/bytes.h"
#include "pdf/document/open_document.h"
#include "pdf/render/packed_slabs.h"
#include "pdf/render/parallel_pack.h"
#include "pdf/render/warm_buffer.h"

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
  // Reply frames take at most this share of the budget, and at most this
  // many of them are kept.
  static constexpr uint64_t kFrameShare = 2;
  static constexpr size_t kMaxFrames = 6;

  struct Entry {
    // The reply bytes; when packed, the reply's 8-byte header followed by
    // its pixels packed by pack_pixels, in a slab (block) or, when longer
    // than a slab takes, in a buffer of their own (bytes).
    SharedBytes bytes;
    PackedBlock block;
    bool packed = false;
    // The tick of the entry's last use.
    uint64_t stamp = 0;

    size_t length() const { return block ? block.length : bytes ? bytes->size() : 0; }
    std::span<const uint8_t> packed_bytes() const { return block ? block.bytes() : bytes->span(); }
  };

  // A reply buffer kept for the next renders. Memory the process has
  // written before is cheap to write again, while fresh memory costs a page
  // fault and the zeroing of every 4 KiB on first touch, more than drawing
  // a page of text; so raw replies are drawn into frames that stay resident,
  // and the cache keeps a packed copy. A frame is written again only once
  // no reply still holds it.
  struct Frame {
    std::shared_ptr<ByteBuffer> buffer;
    // The render whose reply the frame holds, if any: a hit on that key's
    // packed entry answers with the frame itself.
    std::optional<RenderKey> holds;
    uint64_t stamp = 0;
  };

  explicit RenderCache(uint64_t budget_bytes = kDefaultBudget) : budget(budget_bytes) {}

  std::unordered_map<RenderKey, Entry, RenderKeyHash> entries;
  uint64_t budget;
  // Sum of the lengths of the entries.
  uint64_t used = 0;
  // Raised by every lookup and every insertion.
  uint64_t tick = 0;
  std::vector<Frame> frames;
  // Sum of the capacities of the frames.
  uint64_t frame_bytes = 0;
  // Memory written ahead for the first large render, taken as a frame.
  std::shared_ptr<WarmBuffer> warm;
  // Where a reply is packed before the packed bytes are copied to a slab
  // block or a buffer of their exact length.
  ByteBuffer pack_scratch;
  // Packs large replies with the help of a few threads (made on first use).
  std::shared_ptr<ParallelPacker> packer;
  // The memory of the packed entries held in slabs, and the sum of their
  // lengths. The budget covers the entries, the slabs' memory no entry
  // uses, the frames and the scratch: held_bytes().
  PackedSlabs slabs;
  uint64_t slab_used = 0;

  uint64_t held_bytes() const {
    return used + (slabs.held_bytes() - slab_used) + frame_bytes + pack_scratch.size();
  }
};

// The cached bytes for key, which become the most recently used; none on a
// miss. Every call advances the tick. A packed entry is unpacked into a
// frame (or answered with the frame that still holds it).
std::optional<SharedBytes> lookup_render(RenderCache& cache, const RenderKey& key);

// Stores bytes under key (replacing an entry with the same key), then
// evicts the least recently used entries until the entries and the frames
// fit the budget. A buffer longer than the whole budget is not stored.
void cache_render(RenderCache& cache, const RenderKey& key, SharedBytes bytes);

// Stores a raw reply drawn into a frame of this cache: packed when that
// pays, with the frame remembering the key; else the reply itself, and the
// frame's buffer leaves the frames.
void cache_raw_reply(RenderCache& cache, const RenderKey& key, const std::shared_ptr<ByteBuffer>& reply);

// Drops every entry of the document (after it changed or closed); with no
// entry left, the idle frames are released too.
void purge_document_renders(RenderCache& cache, DocumentId doc);

// A writable buffer of exactly length bytes that nothing else holds: an
// idle frame whose capacity fits it (the closest fit, then the least
// recently used), or a new frame when the frames' share of the budget
// allows, evicting entries to make room (the warm buffer when it fits);
// else a new buffer outside the frames. The contents are unspecified.
std::shared_ptr<ByteBuffer> take_render_buffer(RenderCache& cache, size_t length);
