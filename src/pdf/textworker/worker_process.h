#pragma once
// Starting and ending one text helper process (quorvane-text-worker).
//
// The helper is started by start_child (lib/child_process.h) and holds
// exactly these descriptors: standard input, output and error on the
// null device, 3 = its end of a socket pair (requests in, answers out) and
// 4 = the document's bytes in a sealed memory file. Its environment is ours
// with PDFIUM_DYNAMIC_LIB_PATH naming the library our engine loaded; the
// open password travels over the socket only.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "lib/command_error.h"
#include "lib/owned_fd.h"

inline constexpr const char* kTextWorkerFileName = "quorvane-text-worker";
// Names the helper executable instead of the one beside the running program;
// set to a path that is no file (or empty) to use no helpers.
inline constexpr const char* kTextWorkerVariable = "QUORVANE_TEXT_WORKER";

// The helper executable: kTextWorkerVariable when set, else the file beside
// the running executable. Nullopt when that is no executable regular file.
std::optional<std::filesystem::path> find_text_worker();

// A memory file holding bytes, sealed against every further change.
Result<OwnedFd> sealed_memory_file(std::span<const uint8_t> bytes);

// One running helper. Ending it (destructor or end()) kills and reaps it.
class TextWorkerProcess {
 public:
  static Result<TextWorkerProcess> spawn(const std::filesystem::path& program,
                                         const std::filesystem::path& pdfium_library, int document_fd);
  TextWorkerProcess(TextWorkerProcess&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)), channel_(std::move(other.channel_)) {}
  TextWorkerProcess& operator=(TextWorkerProcess&&) = delete;
  ~TextWorkerProcess() { end(); }

  // Our end of the socket pair: non-blocking, close-on-exec.
  int channel() const { return channel_.get(); }
  // Sends a whole frame (blocking until sent); false when the helper is gone.
  bool send(const std::string& frame);
  // Kills the helper, waits for it and closes the socket. Idempotent.
  void end();
  bool running() const { return pid_ > 0; }

 private:
  TextWorkerProcess(pid_t pid, OwnedFd channel) : pid_(pid), channel_(std::move(channel)) {}
  pid_t pid_ = -1;
  OwnedFd channel_;
};
