#include "pdf/textworker/worker_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kChannelFd = 3;
constexpr int kDocumentFd = 4;
constexpr const char* kLibraryVariable = "PDFIUM_DYNAMIC_LIB_PATH";

// A duplicate numbered above every descriptor the helper is given, so that
// dup2 onto 3 and 4 never meets a source that is itself 3 or 4.
Result<OwnedFd> high_duplicate(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  if (copy < 0) return fail(error_from_io("TEXT_WORKER_FAILED", errno));
  return OwnedFd(copy);
}

bool is_executable_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<fs::path> find_text_worker() {
  fs::path candidate;
  if (const char* configured = std::getenv(kTextWorkerVariable)) {
    candidate = configured;
  } else {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error || !exe.has_parent_path()) return std::nullopt;
    candidate = exe.parent_path() / kTextWorkerFileName;
  }
  if (candidate.empty() || !is_executable_file(candidate)) return std::nullopt;
  return candidate;
}

Result<OwnedFd> sealed_memory_file(std::span<const uint8_t> bytes) {
  OwnedFd file(::memfd_create("quorvane-document", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!file) return fail(error_from_io("TEXT_WORKER_FAILED", errno));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return fail(error_from_io("TEXT_WORKER_FAILED", put < 0 ? errno : EIO));
    done += static_cast<size_t>(put);
  }
  if (::fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    return fail(error_from_io("TEXT_WORKER_FAILED", errno));
  }
  return file;
}

Result<TextWorkerProcess> TextWorkerProcess::spawn(const fs::path& program, const fs::path& pdfium_library,
                                                   int document_fd) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    return fail(error_from_io("TEXT_WORKER_FAILED", errno));
  }
  OwnedFd ours(pair[0]);
  OwnedFd theirs_low(pair[1]);
  auto theirs = high_duplicate(theirs_low.get());
  if (!theirs) return fail(std::move(theirs.error()));
  theirs_low.reset();
  auto document = high_duplicate(document_fd);
  if (!document) return fail(std::move(document.error()));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, theirs->get(), kChannelFd);
  posix_spawn_file_actions_adddup2(&actions, document->get(), kDocumentFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kDocumentFd + 1);

  // The helper starts with the default signal actions and no blocked signals.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> arguments = {std::string(kTextWorkerFileName)};
  std::vector<std::string> environment = child_environment({std::string(kLibraryVariable) + "=" + pdfium_library.string()});
  std::vector<char*> argv = spawn_pointers(arguments);
  std::vector<char*> envp = spawn_pointers(environment);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return fail(error_from_io("TEXT_WORKER_FAILED", spawned));

  const int flags = ::fcntl(ours.get(), F_GETFL);
  ::fcntl(ours.get(), F_SETFL, flags | O_NONBLOCK);
  return TextWorkerProcess(pid, std::move(ours));
}

bool TextWorkerProcess::send(const std::string& frame) {
  size_t done = 0;
  while (done < frame.size()) {
    const ssize_t put = ::send(channel_.get(), frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (put > 0) {
      done += static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Requests are small; the helper reads them between pages.
      pollfd wait{channel_.get(), POLLOUT, 0};
      if (::poll(&wait, 1, 1000) > 0 && !(wait.revents & (POLLERR | POLLHUP))) continue;
    }
    return false;
  }
  return true;
}

void TextWorkerProcess::end() {
  channel_.reset();
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}
