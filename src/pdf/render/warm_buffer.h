#pragma once
// Memory for the first page render, written once on a thread of its own
// while the engine starts and the first document opens. Fresh memory costs a
// page fault and the zeroing of every 4 KiB page on first touch, which for
// one page bitmap costs more than drawing it; written ahead, the first
// render draws into memory that is ready.

#include <cstddef>
#include <memory>
#include <mutex>

#include "lib/bytes.h"

class WarmBuffer {
 public:
  // Big enough for a Letter or A4 page at 150 dpi, 2 x 1.5 on a high-density
  // screen or a 4,096-pixel-high page at fit width.
  static constexpr size_t kDefaultCapacity = 16 * 1024 * 1024;

  // Starts the thread "pdf-warm-memory" that allocates capacity bytes and
  // writes every page of them. Null when no thread could be started.
  static std::shared_ptr<WarmBuffer> start(size_t capacity = kDefaultCapacity);

  // The written buffer, length bytes long, when it is ready and length is
  // at most its capacity and at least a quarter of it; it is handed out
  // once. Never waits.
  std::shared_ptr<ByteBuffer> take(size_t length);

 private:
  std::mutex mutex_;
  std::shared_ptr<ByteBuffer> ready_;
};
