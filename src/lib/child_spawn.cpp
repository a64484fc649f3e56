/*
 * Implements the self-closing descriptor and builds the argument and environment arrays for
 * spawning a child.
 */
#include "lib/child_spawn.h"

#include <unistd.h>

#include <string_view>

extern char** environ;

namespace {

std::string_view env_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the new one is taken over, and the source is
    // left with -1, so each descriptor has one owner.
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void OwnedFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a repeated reset, or the destructor after it, do nothing.
  fd_ = -1;
}

std::vector<std::string> child_environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    bool replaced = false;
    for (const auto& override_entry : overrides) replaced = replaced || env_name(override_entry) == env_name(text);
    if (!replaced) out.emplace_back(text);
  }
  out.insert(out.end(), overrides.begin(), overrides.end());
  return out;
}

std::vector<char*> spawn_pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  // The pointers lead into the strings themselves, so changing texts afterwards can invalidate
  // them.
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}
