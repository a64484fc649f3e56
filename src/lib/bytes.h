#pragma once
// A heap buffer of bytes that is allocated once at its final size without
// being zero-filled, so that large replies (page bitmaps) cost one allocation
// and no extra pass over memory. Shared read-only through SharedBytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(size_t size) : data_(new uint8_t[size]), size_(size), capacity_(size) {}
  static ByteBuffer copy_of(std::span<const uint8_t> bytes) {
    ByteBuffer buffer(bytes.size());
    if (!bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());
    return buffer;
  }

  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  // The bytes allocated; size() is less after set_length.
  size_t capacity() const { return capacity_; }
  // Makes the buffer length bytes long (at most capacity()) over the same
  // memory, whose contents stay: for reusing a buffer nothing else holds.
  void set_length(size_t length) { size_ = length <= capacity_ ? length : capacity_; }
  bool empty() const { return size_ == 0; }
  std::span<const uint8_t> span() const { return {data_.get(), size_}; }
  std::span<uint8_t> span() { return {data_.get(), size_}; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

using SharedBytes = std::shared_ptr<const ByteBuffer>;
using Bytes = std::vector<uint8_t>;
