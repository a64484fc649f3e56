/*
 * Copies reply bytes into pooled shared memory files and lends out read-only descriptors of them.
 * fill takes the smallest free slot that fits or makes a new one, and release marks it free and
 * trims the pool. The mutex guards the slot list, not the copying: a slot marked in use is passed
 * over by both fill and trim, so its mapping stays put while a thread writes to it.
 */
#include "shell/byte_transfer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr size_t kCapacityStep = 1024 * 1024;

size_t round_capacity(size_t size) {
  // Rounds up to whole MiB with a minimum of one, since mmap rejects a length of 0: 0 and 1 give 1
  // MiB, 1048577 gives 2 MiB.
  const size_t rounded = (size + kCapacityStep - 1) / kCapacityStep * kCapacityStep;
  return std::max(rounded, kCapacityStep);
}

}  // namespace

ReplyBufferPool::~ReplyBufferPool() {
  for (auto& slot : slots_) close_slot(slot);
}

void ReplyBufferPool::close_slot(Slot& slot) {
  if (slot.map) munmap(slot.map, slot.capacity);
  if (slot.fd >= 0) close(slot.fd);
  slot.map = nullptr;
  slot.fd = -1;
}

Result<ReplyBufferPool::Lease> ReplyBufferPool::fill(std::span<const uint8_t> bytes) {
  Slot slot{};
  {
    std::lock_guard lock(mutex_);
    auto best = slots_.end();
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
      if (!it->in_use && it->capacity >= bytes.size() && (best == slots_.end() || it->capacity < best->capacity)) {
        best = it;
      }
    }
    if (best != slots_.end()) {
      best->in_use = true;
      slot = *best;
    } else {
      slot.id = next_id_++;
    }
  }

  if (!slot.map) {
    // A new file: its size is fixed by seals, so the web process, which only
    // gets read access, cannot make the window's process fault on it.
    slot.capacity = round_capacity(bytes.size());
    slot.fd = memfd_create("quorvane-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    const auto failed = [&](int error) -> Result<Lease> {
      close_slot(slot);
      return fail(error_from_io("INTERNAL", error));
    };
    if (slot.fd < 0) return failed(errno);
    if (ftruncate(slot.fd, static_cast<off_t>(slot.capacity)) != 0) return failed(errno);
    // Sizing must come first, as the grow seal would block ftruncate. Writing is left unsealed so
    // that the slot can be refilled.
    if (fcntl(slot.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) return failed(errno);
    void* map = mmap(nullptr, slot.capacity, PROT_READ | PROT_WRITE, MAP_SHARED, slot.fd, 0);
    if (map == MAP_FAILED) return failed(errno);
    slot.map = static_cast<uint8_t*>(map);
    slot.in_use = true;
    std::lock_guard lock(mutex_);
    slots_.push_back(slot);
  }

  if (!bytes.empty()) std::memcpy(slot.map, bytes.data(), bytes.size());

  // A read-only description of the same file for the web process.
  const std::string self_path = "/proc/self/fd/" + std::to_string(slot.fd);
  // Opening through /proc makes a new file description with its own access mode; dup would share
  // the writable one.
  const int read_fd = open(self_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (read_fd < 0) {
    const int error = errno;
    release(slot.id);
    return fail(error_from_io("INTERNAL", error));
  }
  return Lease{slot.id, read_fd};
}

void ReplyBufferPool::release(uint64_t id) {
  std::lock_guard lock(mutex_);
  for (auto& slot : slots_) {
    if (slot.id == id) slot.in_use = false;
  }
  trim();
}

void ReplyBufferPool::trim() {
  // Keeps the newest free slots within the limits.
  size_t free_slots = 0;
  size_t free_bytes = 0;
  for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
    if (it->in_use) continue;
    // A slot that breaks a limit is closed and the walk goes on: free sizes of 100, 40 and 20 MiB,
    // newest first, keep 100 and 20.
    if (free_slots + 1 > kMaxFreeSlots || free_bytes + it->capacity > kMaxFreeBytes) {
      close_slot(*it);
      continue;
    }
    ++free_slots;
    free_bytes += it->capacity;
  }
  std::erase_if(slots_, [](const Slot& slot) { return slot.fd < 0; });
}
