// A text helper that fails on purpose, for the tests of the helpers' failure
// handling: the real helper, except that on the pages listed in
// QV_FAILING_WORKER_CRASH it aborts and on those in QV_FAILING_WORKER_GARBAGE
// it sends bytes that are no answer. Lists are comma-separated page indices.
// When QV_FAILING_WORKER_LOG names a file, each page it is about to read is
// appended to it as one line (so tests can tell that helpers took part).

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "pdf/textworker/text_worker_serve.h"

namespace {

std::set<uint32_t> pages_from(const char* variable) {
  std::set<uint32_t> pages;
  const char* value = std::getenv(variable);
  std::stringstream list(value ? value : "");
  std::string item;
  while (std::getline(list, item, ',')) {
    if (!item.empty()) pages.insert(static_cast<uint32_t>(std::stoul(item)));
  }
  return pages;
}

}  // namespace

int main() {
  const std::set<uint32_t> crash = pages_from("QV_FAILING_WORKER_CRASH");
  const std::set<uint32_t> garbage = pages_from("QV_FAILING_WORKER_GARBAGE");
  const char* log = std::getenv("QV_FAILING_WORKER_LOG");
  return serve_text_worker(3, 4, [&](uint32_t page) {
    if (log && *log) {
      const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      if (fd >= 0) {
        const std::string line = std::to_string(page) + "\n";
        [[maybe_unused]] auto written = ::write(fd, line.data(), line.size());
        ::close(fd);
      }
    }
    if (crash.contains(page)) std::abort();
    if (garbage.contains(page)) {
      // A frame of the right length whose payload is of an unknown kind.
      const unsigned char junk[] = {5, 0, 0, 0, 9, 1, 2, 3, 4};
      [[maybe_unused]] auto written = ::write(3, junk, sizeof junk);
      ::pause();
    }
  });
}
