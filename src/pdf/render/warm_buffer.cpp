#include "pdf/render/warm_buffer.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <thread>

namespace {

// One write per 4 KiB page maps it for the process.
void touch_pages(uint8_t* data, size_t from, size_t to) {
  constexpr size_t kPage = 4096;
  for (size_t at = from; at < to; at += kPage) data[at] = 0;
}

}  // namespace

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
  // The render's own writes then cost none. The stop flag is read under the
  // lock every few pages: a taker waits for at most that many.
  constexpr size_t kPage = 4096;
  constexpr size_t kPagesPerCheck = 16;
  size_t at = 0;
  bool stopped = false;
  while (at < capacity && !stopped) {
    const size_t end = std::min(capacity, at + kPage * kPagesPerCheck);
    touch_pages(data, at, end);
    at = end;
    std::lock_guard lock(mutex_);
    written_ = at;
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

WarmSlabs::WarmSlabs(size_t slab_bytes, size_t ahead) : slab_bytes_(slab_bytes), ahead_(ahead) {
  try {
    thread_ = std::jthread([this](std::stop_token stop) { write_ahead(stop); });
  } catch (const std::system_error&) {
    // Without the thread every take comes back empty: the caller allocates.
  }
}

WarmSlabs::~WarmSlabs() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

std::shared_ptr<ByteBuffer> WarmSlabs::take() {
  std::lock_guard lock(mutex_);
  if (ready_.empty()) return nullptr;
  auto slab = std::move(ready_.back());
  ready_.pop_back();
  wanted_.notify_one();
  return slab;
}

void WarmSlabs::write_ahead(std::stop_token stop) {
  pthread_setname_np(pthread_self(), "pdf-warm-slabs");
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (!wanted_.wait(lock, stop, [&] { return ready_.size() < ahead_; })) return;
    }
    std::shared_ptr<ByteBuffer> slab;
    try {
      slab = std::make_shared<ByteBuffer>(slab_bytes_);
    } catch (const std::bad_alloc&) {
      return;
    }
    touch_pages(slab->data(), 0, slab_bytes_);
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(slab));
  }
}
