#pragma once
// Memory for the first page render, written on a thread of its own while
// the engine starts and the first document opens. Fresh memory costs a page
// fault and the zeroing of every 4 KiB page on first touch, which for one
// page bitmap costs more than drawing it; written ahead, the first render
// draws into memory that is ready.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "lib/bytes.h"

class WarmBuffer {
 public:
  // Big enough for a Letter or A4 page at 150 dpi, 2 x 1.5 on a high-density
  // screen or a 4,096-pixel-high page at fit width.
  static constexpr size_t kDefaultCapacity = 16 * 1024 * 1024;

  // Starts the thread "pdf-warm-memory" that allocates capacity bytes and
  // writes every page of them, from the start. Null when no thread could be
  // started.
  static std::shared_ptr<WarmBuffer> start(size_t capacity = kDefaultCapacity);

  // The buffer, length bytes long, when it is allocated and length is at
  // most its capacity and at least a quarter of it; it is handed out once.
  // When the thread is still writing, it stops at the next page and the
  // buffer is handed out with the pages written so far (the caller's own
  // writes fault in the rest), so the caller never waits for more than one
  // page.
  std::shared_ptr<ByteBuffer> take(size_t length);

  // The bytes written ahead so far; for tests.
  size_t written();

 private:
  void write_ahead(size_t capacity);

  std::mutex mutex_;
  std::condition_variable writer_done_;
  std::shared_ptr<ByteBuffer> buffer_;
  size_t written_ = 0;
  bool writing_ = false;
  bool stop_ = false;
};

// Buffers of one size written ahead on a thread of its own ("pdf-warm-slabs")
// and handed out as they are needed, for memory the engine fills over time
// (the render cache's packed entries): the engine's copies then land in
// memory already written instead of paying a fault for every 4 KiB page.
// At most `ahead` buffers wait; they are nobody's until taken.
class WarmSlabs {
 public:
  WarmSlabs(size_t slab_bytes, size_t ahead);
  // Stops the thread and waits for it.
  ~WarmSlabs();
  WarmSlabs(const WarmSlabs&) = delete;
  WarmSlabs& operator=(const WarmSlabs&) = delete;

  size_t slab_bytes() const { return slab_bytes_; }
  // A written buffer of slab_bytes, or null when none is ready (the thread
  // then writes the next). Never waits.
  std::shared_ptr<ByteBuffer> take();

 private:
  void write_ahead(std::stop_token stop);

  const size_t slab_bytes_;
  const size_t ahead_;
  std::mutex mutex_;
  std::condition_variable_any wanted_;
  std::vector<std::shared_ptr<ByteBuffer>> ready_;
  std::jthread thread_;
};
