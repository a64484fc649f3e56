/*
 * Allocates uninitialised byte memory, aligned for huge pages once a request reaches 2 MiB.
 */
#include "lib/bytes.h"

#include <sys/mman.h>

#include <new>

namespace {

constexpr size_t kHugePage = 2 * 1024 * 1024;

}  // namespace

uint8_t* ByteBuffer::allocate_bytes(size_t size) {
  if (size < kHugePage) {
    // malloc(0) may return null, which would look like exhaustion.
    void* bytes = std::malloc(size == 0 ? 1 : size);
    if (!bytes) throw std::bad_alloc();
    return static_cast<uint8_t*>(bytes);
  }
  // Rounds up to whole huge pages: 3 MiB becomes 4 MiB.
  const size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* bytes = std::aligned_alloc(kHugePage, rounded);
  if (!bytes) throw std::bad_alloc();
  (void)::madvise(bytes, rounded, MADV_HUGEPAGE);  // a hint; failure is harmless
  return static_cast<uint8_t*>(bytes);
}
