#include "pdf/render/render_cache.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "pdf/render/compact_pixels.h"

namespace {

void mix(size_t& seed, uint64_t value) {
  seed ^= std::hash<uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}


// True when no other owner remains. The fence orders our later writes after
// every read that the last other owner (another thread, delivering a reply)
// made before letting go.
template <class Buffer>
bool held_alone(const std::shared_ptr<Buffer>& bytes) {
  if (bytes.use_count() != 1) return false;
  std::atomic_thread_fence(std::memory_order_acquire);
  return true;
}

}  // namespace

size_t RenderKeyHash::operator()(const RenderKey& key) const {
  size_t seed = 0;
  mix(seed, key.doc);
  mix(seed, key.revision);
  mix(seed, key.page);
  mix(seed, key.scale_milli);
  mix(seed, key.png);
  mix(seed, key.tile.has_value());
  if (key.tile) {
    mix(seed, static_cast<uint32_t>(key.tile->x));
    mix(seed, static_cast<uint32_t>(key.tile->y));
    mix(seed, static_cast<uint32_t>(key.tile->w));
    mix(seed, static_cast<uint32_t>(key.tile->h));
  }
  return seed;
}

namespace {

// Raw replies smaller than this are plain buffers of their own: they cost
// few page faults, and packing them would gain little.
constexpr size_t kFrameMinBytes = 256 * 1024;
constexpr size_t kHeaderBytes = 8;

// Threads that pack a page beside the engine thread: up to three, leaving
// a core free.
unsigned pack_helpers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 2 ? std::min(3u, cores - 2) : 0u;
}

uint64_t frame_share(const RenderCache& cache) { return cache.budget / RenderCache::kFrameShare; }

uint64_t held_total(const RenderCache& cache) { return cache.held_bytes(); }

// Takes an entry's memory out of the counts before it is dropped.
void forget_entry(RenderCache& cache, const RenderCache::Entry& entry) {
  cache.used -= entry.length();
  if (entry.block) cache.slab_used -= entry.block.length;
}

void drop_frame(RenderCache& cache, size_t index) {
  cache.frame_bytes -= cache.frames[index].buffer->capacity();
  cache.frames.erase(cache.frames.begin() + static_cast<std::ptrdiff_t>(index));
}

// Removes the least recently used entry. When take_length is given and the
// entry held a raw buffer of that length that nothing else holds, the
// buffer is handed back for reuse instead of being freed.
std::shared_ptr<ByteBuffer> evict_oldest(RenderCache& cache, std::optional<size_t> take_length = {}) {
  auto oldest = cache.entries.begin();
  for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
    if (it->second.stamp < oldest->second.stamp) oldest = it;
  }
  forget_entry(cache, oldest->second);
  SharedBytes bytes = std::move(oldest->second.bytes);
  const bool packed = oldest->second.packed;
  cache.entries.erase(oldest);
  // Every raw reply was made writable, and held by the cache alone no reply
  // still reads it.
  if (take_length && !packed && bytes && bytes->size() == *take_length && held_alone(bytes)) {
    return std::const_pointer_cast<ByteBuffer>(std::move(bytes));
  }
  return nullptr;
}

// Frees memory until everything fits the budget: slabs no entry uses
// first, then the least recently used entries (whose slab memory counts
// until the slab's last entry goes).
void fit_budget(RenderCache& cache) {
  while (held_total(cache) > cache.budget) {
    if (cache.slabs.release_idle_slab()) continue;
    if (cache.entries.empty()) break;
    evict_oldest(cache);
  }
}

void insert_entry(RenderCache& cache, const RenderKey& key, RenderCache::Entry stored) {
  const uint64_t length = stored.length();
  if (length > cache.budget) return;
  ++cache.tick;
  auto [entry, inserted] = cache.entries.try_emplace(key);
  if (!inserted) forget_entry(cache, entry->second);
  stored.stamp = cache.tick;
  entry->second = std::move(stored);
  cache.used += length;
  if (entry->second.block) cache.slab_used += entry->second.block.length;
  fit_budget(cache);
}

RenderCache::Frame* frame_of(RenderCache& cache, const ByteBuffer* buffer) {
  for (auto& frame : cache.frames) {
    if (frame.buffer.get() == buffer) return &frame;
  }
  return nullptr;
}

void hold(RenderCache& cache, RenderCache::Frame& holder, const RenderKey& key) {
  for (auto& frame : cache.frames) {
    if (frame.holds == key) frame.holds.reset();
  }
  holder.holds = key;
}

// The reply for a packed entry: the frame that still holds it, or the
// pixels unpacked into a fresh take. None when the packed bytes are damaged.
std::optional<SharedBytes> unpack_entry(RenderCache& cache, const RenderKey& key, std::span<const uint8_t> packed) {
  for (auto& frame : cache.frames) {
    if (frame.holds == key) {
      frame.stamp = cache.tick;
      return SharedBytes(frame.buffer);
    }
  }
  if (packed.size() < kHeaderBytes) return std::nullopt;
  uint32_t width = 0;
  uint32_t height = 0;
  for (int i = 3; i >= 0; --i) {
    width = (width << 8) | packed[i];
    height = (height << 8) | packed[4 + i];
  }
  const size_t length = kHeaderBytes + size_t{width} * size_t{height} * 4;
  auto reply = take_render_buffer(cache, length);
  std::memcpy(reply->data(), packed.data(), kHeaderBytes);
  if (!unpack_pixels(packed.subspan(kHeaderBytes), reply->span().subspan(kHeaderBytes))) {
    return std::nullopt;
  }
  if (auto* frame = frame_of(cache, reply.get())) hold(cache, *frame, key);
  return SharedBytes(std::move(reply));
}

}  // namespace

std::optional<SharedBytes> lookup_render(RenderCache& cache, const RenderKey& key) {
  ++cache.tick;
  auto found = cache.entries.find(key);
  if (found == cache.entries.end()) return std::nullopt;
  found->second.stamp = cache.tick;
  if (!found->second.packed) return found->second.bytes;
  // Held here too, in case making room for the unpacked reply evicts it.
  const RenderCache::Entry packed = found->second;
  auto reply = unpack_entry(cache, key, packed.packed_bytes());
  if (!reply) {
    auto damaged = cache.entries.find(key);
    if (damaged != cache.entries.end()) {
      forget_entry(cache, damaged->second);
      cache.entries.erase(damaged);
    }
  }
  return reply;
}

void cache_render(RenderCache& cache, const RenderKey& key, SharedBytes bytes) {
  insert_entry(cache, key, {std::move(bytes), {}, false});
}

void cache_raw_reply(RenderCache& cache, const RenderKey& key, const std::shared_ptr<ByteBuffer>& reply) {
  RenderCache::Frame* frame = frame_of(cache, reply.get());
  if (!frame || reply->size() < kHeaderBytes) return cache_render(cache, key, reply);

  const auto pixels = reply->span().subspan(kHeaderBytes);
  // Packing pays when it saves two thirds of the memory or more.
  const size_t limit = pixels.size() / 3;
  if (cache.pack_scratch.size() < limit) cache.pack_scratch = ByteBuffer(limit);
  if (!cache.packer) cache.packer = std::make_shared<ParallelPacker>(pack_helpers());
  const auto packed_length = cache.packer->pack(pixels, cache.pack_scratch.span().first(limit));
  if (!packed_length) {
    // Kept as it is: the buffer now belongs to the entry.
    drop_frame(cache, static_cast<size_t>(frame - cache.frames.data()));
    return cache_render(cache, key, reply);
  }
  const size_t length = kHeaderBytes + *packed_length;
  RenderCache::Entry entry{nullptr, {}, true};
  std::span<uint8_t> out;
  if (auto carved = cache.slabs.allocate(length)) {
    entry.block = std::move(carved->block);
    out = carved->out;
  } else {
    auto own = std::make_shared<ByteBuffer>(length);
    out = own->span();
    entry.bytes = std::move(own);
  }
  std::memcpy(out.data(), reply->data(), kHeaderBytes);
  std::memcpy(out.data() + kHeaderBytes, cache.pack_scratch.data(), *packed_length);
  hold(cache, *frame, key);
  insert_entry(cache, key, std::move(entry));
}

void purge_document_renders(RenderCache& cache, DocumentId doc) {
  std::erase_if(cache.entries, [&](const auto& item) {
    if (item.first.doc != doc) return false;
    forget_entry(cache, item.second);
    return true;
  });
  for (auto& frame : cache.frames) {
    if (frame.holds && frame.holds->doc == doc) frame.holds.reset();
  }
  if (!cache.entries.empty()) return;
  // Nothing left to render for soon: give the memory back.
  for (size_t i = cache.frames.size(); i-- > 0;) {
    if (held_alone(cache.frames[i].buffer)) drop_frame(cache, i);
  }
  cache.pack_scratch = ByteBuffer();
  while (cache.slabs.release_idle_slab()) {
  }
}

std::shared_ptr<ByteBuffer> take_render_buffer(RenderCache& cache, size_t length) {
  if (length < kFrameMinBytes || length > frame_share(cache)) return std::make_shared<ByteBuffer>(length);

  // The idle frame that fits closest, the least recently used among equals.
  // A frame serves lengths down to a quarter of its capacity.
  RenderCache::Frame* idle = nullptr;
  for (auto& frame : cache.frames) {
    const size_t capacity = frame.buffer->capacity();
    if (capacity < length || capacity / 4 > length || !held_alone(frame.buffer)) continue;
    if (!idle || capacity < idle->buffer->capacity() ||
        (capacity == idle->buffer->capacity() && frame.stamp < idle->stamp)) {
      idle = &frame;
    }
  }
  if (idle) {
    idle->holds.reset();
    idle->stamp = cache.tick;
    idle->buffer->set_length(length);
    return idle->buffer;
  }

  // A new frame: first let go of idle frames of other lengths that are in
  // the way, oldest first.
  auto over_share = [&] {
    return cache.frames.size() >= RenderCache::kMaxFrames || cache.frame_bytes + length > frame_share(cache);
  };
  while (over_share()) {
    std::optional<size_t> oldest;
    for (size_t i = 0; i < cache.frames.size(); ++i) {
      if (held_alone(cache.frames[i].buffer) &&
          (!oldest || cache.frames[i].stamp < cache.frames[*oldest].stamp)) {
        oldest = i;
      }
    }
    if (!oldest) break;
    drop_frame(cache, *oldest);
  }
  if (over_share()) return std::make_shared<ByteBuffer>(length);

  // Room in the budget, taken from the oldest entries; a raw one of this
  // length lends its memory.
  std::shared_ptr<ByteBuffer> buffer;
  while (held_total(cache) + length > cache.budget) {
    if (cache.slabs.release_idle_slab()) continue;
    if (cache.entries.empty()) break;
    auto reused = evict_oldest(cache, buffer ? std::nullopt : std::optional<size_t>(length));
    if (reused) buffer = std::move(reused);
  }
  if (!buffer && cache.warm) {
    buffer = cache.warm->take(length);
    if (buffer) cache.warm.reset();
  }
  if (!buffer) buffer = std::make_shared<ByteBuffer>(length);
  cache.frames.push_back({buffer, std::nullopt, cache.tick});
  cache.frame_bytes += buffer->capacity();
  return buffer;
}
