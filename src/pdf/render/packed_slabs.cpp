/*
 * Carves blocks off the current slab by advancing its end offset. When the block does not fit,
 * another idle slab is restarted and becomes current; failing that, a slab is added. Idleness is
 * read from the reference count, so dropping the last block frees a slab for reuse.
 */
#include "pdf/render/packed_slabs.h"

#include <new>

void PackedSlabs::start_warming() {
  if (!warm_) warm_ = std::make_unique<WarmSlabs>(kSlabBytes, kWrittenAhead);
}

std::optional<PackedSlabs::NewBlock> PackedSlabs::allocate(size_t length) {
  if (length == 0 || length > kMaxBlock) return std::nullopt;
  start_warming();
  auto carve = [&](size_t index) -> std::optional<NewBlock> {
    Slab& slab = slabs_[index];
    current_ = index;
    // The block's copy of the pointer raises the use count above one, which stops idle() from
    // matching this slab.
    NewBlock carved{{slab.memory, slab.end, length}, slab.memory->span().subspan(slab.end, length)};
    slab.end += length;
    return carved;
  };
  if (!slabs_.empty()) {
    Slab& current = slabs_[current_];
    // Nothing uses the slab in use any more: start it over.
    if (idle(current)) current.end = 0;
    if (current.end + length <= kSlabBytes) return carve(current_);
  }
  for (size_t i = 0; i < slabs_.size(); ++i) {
    if (i != current_ && idle(slabs_[i])) {
      slabs_[i].end = 0;
      return carve(i);
    }
  }
  std::shared_ptr<ByteBuffer> memory = warm_->take();
  if (!memory) {
    try {
      memory = std::make_shared<ByteBuffer>(kSlabBytes);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }
  slabs_.push_back({std::move(memory), 0});
  return carve(slabs_.size() - 1);
}

bool PackedSlabs::release_idle_slab() {
  for (size_t i = slabs_.size(); i-- > 0;) {
    if (!idle(slabs_[i])) continue;
    slabs_.erase(slabs_.begin() + static_cast<std::ptrdiff_t>(i));
    // Erasing moves later slabs down one place: with current_ at 2, erasing slab 0 makes it 1.
    if (i < current_) {
      --current_;
    } else if (i == current_) {
      current_ = 0;
    }
    return true;
  }
  return false;
}
