#pragma once
// Memory for the render cache's packed entries. A packed page is a few
// hundred kilobytes, and each one in a buffer of its own landed in memory
// the process had never written: a page fault and the zeroing of every
// 4 KiB, which cost more than packing. Instead, packed entries are carved
// one after another from slabs of a fixed size; a slab that no entry uses
// any more is carved again from its start (memory already written), and new
// slabs come written ahead by a thread of their own (WarmSlabs) whenever one
// is ready. Engine thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "lib/bytes.h"
#include "pdf/render/warm_buffer.h"

// One entry's bytes inside a slab; holding it keeps the slab from being
// carved again.
struct PackedBlock {
  std::shared_ptr<const ByteBuffer> slab;
  size_t offset = 0;
  size_t length = 0;

  std::span<const uint8_t> bytes() const {
    return slab ? slab->span().subspan(offset, length) : std::span<const uint8_t>();
  }
  explicit operator bool() const { return slab != nullptr; }
};

class PackedSlabs {
 public:
  static constexpr size_t kSlabBytes = 4 * 1024 * 1024;
  // Longer entries get a buffer of their own.
  static constexpr size_t kMaxBlock = kSlabBytes / 4;
  // Slabs waiting, written, outside any budget.
  static constexpr size_t kWrittenAhead = 1;

  // Starts the thread that writes slabs ahead (once; the first allocate
  // starts it too).
  void start_warming();

  // A block of length bytes (1 to kMaxBlock) after the last one carved:
  // from the slab in use, else an idle slab, else one written ahead, else a
  // new one. None when length is out of range or memory runs out. `out` is
  // where its bytes are to be written, before the block is shared.
  struct NewBlock {
    PackedBlock block;
    std::span<uint8_t> out;
  };
  std::optional<NewBlock> allocate(size_t length);

  // The memory of every slab held, in use or idle.
  uint64_t held_bytes() const { return slabs_.size() * uint64_t{kSlabBytes}; }

  // Lets go of one slab no block uses; false when there is none.
  bool release_idle_slab();

 private:
  struct Slab {
    std::shared_ptr<ByteBuffer> memory;
    // Bytes carved from the start.
    size_t end = 0;
  };
  bool idle(const Slab& slab) const { return slab.memory.use_count() == 1; }

  std::vector<Slab> slabs_;
  // The slab blocks are carved from; none when slabs_ is empty.
  size_t current_ = 0;
  std::unique_ptr<WarmSlabs> warm_;
};
