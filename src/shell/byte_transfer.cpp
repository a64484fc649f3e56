#include "shell/byte_transfer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

Result<int> make_sealed_memfd(std::span<const uint8_t> bytes) {
  const int fd = memfd_create("quorvane-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return fail(error_from_io("INTERNAL", errno));
  auto failed = [fd](int error) {
    close(fd);
    return fail(error_from_io("INTERNAL", error));
  };
  // One allocation of the file's pages up front, then one copy into them.
  if (!bytes.empty() && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return failed(errno);
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    written += static_cast<size_t>(n);
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    return failed(errno);
  }
  return fd;
}
