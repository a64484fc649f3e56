#include "pdf/render/render_cache.h"

#include <atomic>
#include <functional>

namespace {

void mix(size_t& seed, uint64_t value) {
  seed ^= std::hash<uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

uint64_t length_of(const SharedBytes& bytes) { return bytes ? bytes->size() : 0; }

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

std::optional<SharedBytes> lookup_render(RenderCache& cache, const RenderKey& key) {
  ++cache.tick;
  auto found = cache.entries.find(key);
  if (found == cache.entries.end()) return std::nullopt;
  found->second.stamp = cache.tick;
  return found->second.bytes;
}

void cache_render(RenderCache& cache, const RenderKey& key, SharedBytes bytes) {
  const uint64_t length = length_of(bytes);
  if (length > cache.budget) return;
  ++cache.tick;
  auto [entry, inserted] = cache.entries.try_emplace(key);
  if (!inserted) cache.used -= length_of(entry->second.bytes);
  entry->second = {std::move(bytes), cache.tick};
  cache.used += length;

  while (cache.used > cache.budget && !cache.entries.empty()) {
    auto oldest = cache.entries.begin();
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
      if (it->second.stamp < oldest->second.stamp) oldest = it;
    }
    cache.used -= length_of(oldest->second.bytes);
    // Held by the cache alone: no reply still reads it, and every render
    // buffer was made writable, so its memory can serve the next render.
    if (held_alone(oldest->second.bytes)) {
      cache.spare = std::const_pointer_cast<ByteBuffer>(std::move(oldest->second.bytes));
    }
    cache.entries.erase(oldest);
  }
}

void purge_document_renders(RenderCache& cache, DocumentId doc) {
  std::erase_if(cache.entries, [&](const auto& item) {
    if (item.first.doc != doc) return false;
    cache.used -= length_of(item.second.bytes);
    return true;
  });
  // Nothing left to render for soon: give the memory back.
  if (cache.entries.empty()) cache.spare.reset();
}

std::shared_ptr<ByteBuffer> take_render_buffer(RenderCache& cache, size_t length) {
  if (cache.spare && cache.spare->size() == length) return std::move(cache.spare);
  return std::make_shared<ByteBuffer>(length);
}

void recycle_render_buffer(RenderCache& cache, std::shared_ptr<ByteBuffer> buffer) {
  if (buffer && held_alone(buffer)) cache.spare = std::move(buffer);
}
