/*
 * Closes descriptors on release; a moved-from owner holds -1 and closes nothing.
 */
#include "lib/owned_fd.h"

#include <unistd.h>

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void OwnedFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}
