#pragma once
// pack_pixels for a whole page, split between the calling thread (the
// engine's) and a few helper threads. The page's pixels are cut into
// consecutive parts (two for each thread), each packed on its own into its
// own share of the output;
// packings of consecutive pixels placed one after the other unpack as the
// whole, so the parts are then moved together. A part that no helper has
// started by the time the caller finishes its own is packed by the caller,
// so a busy machine costs no more than packing alone. When a part does not
// fit its share, the page is packed again in one piece, as pack_pixels
// alone would.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

class ParallelPacker {
 public:
  // helpers: threads started on first use (0: the caller packs alone).
  explicit ParallelPacker(unsigned helpers);
  ~ParallelPacker();
  ParallelPacker(const ParallelPacker&) = delete;
  ParallelPacker& operator=(const ParallelPacker&) = delete;

  // As pack_pixels(pixels, out): the packed length, or none when it does
  // not fit in out. One call at a time.
  std::optional<size_t> pack(std::span<const uint8_t> pixels, std::span<uint8_t> out);

  // Pages smaller than this are packed by the caller alone.
  static constexpr size_t kSplitBytes = 1u << 20;

  struct State;

 private:
  std::shared_ptr<State> state_;
};
