#pragma once
// Pieces every child process the program starts shares: a descriptor that
// closes itself, and the environment and argument arrays posix_spawn takes.

#include <string>
#include <utility>
#include <vector>

// Closes its descriptor when it goes out of scope.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// Our environment with each "NAME=value" of overrides put in place of any
// entry of that name.
std::vector<std::string> child_environment(const std::vector<std::string>& overrides);

// The texts as the null-terminated array of pointers posix_spawn takes; the
// texts must outlive it.
std::vector<char*> spawn_pointers(std::vector<std::string>& texts);
