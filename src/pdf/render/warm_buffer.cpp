#include "pdf/render/warm_buffer.h"

#include <pthread.h>

#include <system_error>
#include <thread>

std::shared_ptr<WarmBuffer> WarmBuffer::start(size_t capacity) {
  auto warm = std::make_shared<WarmBuffer>();
  try {
    std::thread([warm, capacity] {
      pthread_setname_np(pthread_self(), "pdf-warm-memory");
      std::shared_ptr<ByteBuffer> buffer;
      try {
        buffer = std::make_shared<ByteBuffer>(capacity);
      } catch (const std::bad_alloc&) {
        return;
      }
      // One write per page maps it; the render's own writes then cost none.
      constexpr size_t kPage = 4096;
      for (size_t at = 0; at < capacity; at += kPage) buffer->data()[at] = 0;
      std::lock_guard lock(warm->mutex_);
      warm->ready_ = std::move(buffer);
    }).detach();
  } catch (const std::system_error&) {
    return nullptr;
  }
  return warm;
}

std::shared_ptr<ByteBuffer> WarmBuffer::take(size_t length) {
  std::lock_guard lock(mutex_);
  if (!ready_ || length > ready_->capacity() || length < ready_->capacity() / 4) return nullptr;
  ready_->set_length(length);
  return std::move(ready_);
}
