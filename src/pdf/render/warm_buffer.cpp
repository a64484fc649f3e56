#include "pdf/render/warm_buffer.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <thread>

std::shared_ptr<WarmBuffer> WarmBuffer::start(size_t capacity) {
  auto warm = std::make_shared<WarmBuffer>();
  try {
    std::thread([warm, capacity] {
      pthread_setname_np(pthread_self(), "pdf-warm-memory");
      warm->write_ahead(capacity);
    }).detach();
  } catch (const std::system_error&) {
    return nullptr;
  }
  return warm;
}

void WarmBuffer::write_ahead(size_t capacity) {
  std::shared_ptr<ByteBuffer> buffer;
  try {
    buffer = std::make_shared<ByteBuffer>(capacity);
  } catch (const std::bad_alloc&) {
    return;
  }
  uint8_t* data = buffer->data();
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    buffer_ = std::move(buffer);
    writing_ = true;
  }
  // One write per page maps it; the render's own writes then cost none.
  // The stop flag is read under the lock every few pages: a taker waits for
  // at most that many.
  constexpr size_t kPage = 4096;
  constexpr size_t kPagesPerCheck = 16;
  size_t at = 0;
  bool stopped = false;
  while (at < capacity && !stopped) {
    const size_t end = std::min(capacity, at + kPage * kPagesPerCheck);
    for (; at < end; at += kPage) data[at] = 0;
    std::lock_guard lock(mutex_);
    written_ = std::min(at, capacity);
    stopped = stop_;
  }
  std::lock_guard lock(mutex_);
  writing_ = false;
  writer_done_.notify_all();
}

std::shared_ptr<ByteBuffer> WarmBuffer::take(size_t length) {
  std::unique_lock lock(mutex_);
  if (!buffer_ || length > buffer_->capacity() || length < buffer_->capacity() / 4) return nullptr;
  // The writer's last writes happen before it lets go of the lock for the
  // last time, so they are ordered before the caller's.
  stop_ = true;
  writer_done_.wait(lock, [&] { return !writing_; });
  buffer_->set_length(length);
  return std::move(buffer_);
}

size_t WarmBuffer::written() {
  std::lock_guard lock(mutex_);
  return written_;
}
