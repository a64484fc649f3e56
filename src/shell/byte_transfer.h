#pragma once
// Raw-byte replies travel to the web process outside the script bridge. Each
// reply is copied once into a shared memory file (memfd) of a pool; a
// read-only descriptor of that file goes to the page's web-process extension
// in a user message, the extension copies the bytes into the page's typed
// array and hands the file back with a release message. Files are reused, so
// a reply costs two copies and no fresh pages. See webext/page_extension.cpp.

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "lib/command_error.h"

// UI -> web process: parameters (token, length, slot) as "(ttt)", the memory
// file as the single descriptor of the fd list.
inline constexpr const char* kBytesMessageName = "quorvane.bytes";
// Web process -> UI: parameters (slot) as "(t)", sent once the bytes of that
// slot have been read or dropped.
inline constexpr const char* kReleaseMessageName = "quorvane.release";

class ReplyBufferPool {
 public:
  struct Lease {
    uint64_t slot = 0;
    // A read-only descriptor of the slot's file, owned by the holder.
    int read_fd = -1;
  };

  ReplyBufferPool() = default;
  ~ReplyBufferPool();
  ReplyBufferPool(const ReplyBufferPool&) = delete;
  ReplyBufferPool& operator=(const ReplyBufferPool&) = delete;

  // Any thread: copies the bytes into a free slot large enough (or a new one)
  // and marks it in use until released. "INTERNAL" with the system's text
  // when no memory file can be made.
  Result<Lease> fill(std::span<const uint8_t> bytes);
  // Any thread: the slot may be filled again. Unknown slots are ignored.
  void release(uint64_t slot);
  // Free slots kept for reuse, at most; larger pools are trimmed.
  static constexpr size_t kMaxFreeSlots = 4;
  static constexpr size_t kMaxFreeBytes = 128u * 1024 * 1024;

 private:
  struct Slot {
    uint64_t id;
    int fd;
    uint8_t* map;
    size_t capacity;
    bool in_use;
  };
  static void close_slot(Slot& slot);
  void trim();  // with the lock held

  std::mutex mutex_;
  std::vector<Slot> slots_;
  uint64_t next_id_ = 1;
};
