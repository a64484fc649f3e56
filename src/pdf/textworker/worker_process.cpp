/*
 * Locates the helper executable, copies document bytes into a sealed memory file, and starts,
 * feeds and kills the helper process. spawn takes a program path and a document descriptor, such
 * as find_text_worker and sealed_memory_file give, and leaves the helper that descriptor and one
 * end of a socket pair. Frames go out through send on the other end, and end() kills and reaps the
 * process. System failures while preparing or starting come back as TEXT_WORKER_FAILED; send only
 * answers false.
 */
#include "pdf/textworker/worker_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "lib/child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLibraryVariable = "PDFIUM_DYNAMIC_LIB_PATH";

}  // namespace

std::optional<fs::path> find_text_worker() {
  fs::path candidate;
  // An empty value still counts as set: it ends in the empty check below and never falls back to
  // the file beside the executable.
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
    // A write of zero bytes sets no errno, so EIO stands in; treating it as progress would loop
    // forever.
    if (put <= 0) return fail(error_from_io("TEXT_WORKER_FAILED", put < 0 ? errno : EIO));
    done += static_cast<size_t>(put);
  }
  // The seals must follow the writing, since F_SEAL_WRITE refuses later writes. F_SEAL_SEAL then
  // keeps the set of seals itself fixed.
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
  OwnedFd theirs(pair[1]);

  ChildCommand command;
  // A bare name is the file in the working folder, as find_text_worker saw
  // it, never one on the search path.
  command.program = program.has_parent_path() ? program.string() : (fs::path(".") / program).string();
  command.name = kTextWorkerFileName;
  command.environment = {std::string(kLibraryVariable) + "=" + pdfium_library.string()};
  command.descriptors = {theirs.get(), document_fd};  // 3 and 4
  auto child = start_child(command);
  if (!child) return fail(error_from_io("TEXT_WORKER_FAILED", child.error()));
  const pid_t pid = child->pid;
  // With our copy of the helper's end closed, the helper's exit shows up as a hang-up on our end;
  // a copy left open here would hide it.
  theirs.reset();

  const int flags = ::fcntl(ours.get(), F_GETFL);
  ::fcntl(ours.get(), F_SETFL, flags | O_NONBLOCK);
  return TextWorkerProcess(pid, std::move(ours));
}

bool TextWorkerProcess::send(const std::string& frame) {
  size_t done = 0;
  while (done < frame.size()) {
    // MSG_NOSIGNAL turns a write to a helper that has gone into an EPIPE error instead of a
    // SIGPIPE that could end this process.
    const ssize_t put = ::send(channel_.get(), frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (put > 0) {
      done += static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Requests are small; the helper reads them between pages.
      pollfd wait{channel_.get(), POLLOUT, 0};
      // One second without room also gives false. Part of the frame may have gone out by then, so
      // the stream may no longer stand at a frame boundary.
      if (::poll(&wait, 1, 1000) > 0 && !(wait.revents & (POLLERR | POLLHUP))) continue;
    }
    return false;
  }
  return true;
}

void TextWorkerProcess::end() {
  channel_.reset();
  // Covers a second call and a moved-from object, both of which hold -1; kill with -1 would signal
  // every process we may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}
