#pragma once
// PDF files handed to the program from outside the interface: the start-up
// arguments, a second launch's arguments and files opened through the
// desktop. One rule filters them all; the interface is told with the event
// "pdf://opened-files" and drains the queue with "opened_files_take".

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/host.h"
#include "commands/state_registry.h"

inline constexpr size_t kMaxOpenedFiles = 32;
inline constexpr std::string_view kOpenedFilesEvent = "pdf://opened-files";

// True when path is a PDF path (is_pdf_path) that names a regular file, links
// followed. Any failure to read the file's status counts as false.
bool is_existing_pdf(const std::filesystem::path& path);

// The opened-files rule over a launch's arguments (the program name NOT
// included): arguments that begin with "-" and texts that are not valid UTF-8
// are dropped; a relative path is taken as relative to working_dir (an empty
// working_dir stands for the current folder) and, made absolute, is kept when
// is_existing_pdf holds. Stops after 32 kept items; later ones are not looked
// at. Links are not replaced by their targets.
std::vector<std::string> collect_pdf_args(std::span<const std::string> args,
                                          const std::filesystem::path& working_dir);

// The queue, registered as shared state at start-up. Thread-safe.
class OpenedFilesQueue {
 public:
  // Filters args with collect_pdf_args and appends the kept paths in order,
  // dropping a path already queued (exact text) and any path while 32 are
  // queued. Returns whether at least one path was appended.
  bool add_arguments(std::span<const std::string> args, const std::filesystem::path& working_dir);

  // Appends already-filtered paths with the same duplicate and size rules.
  bool push(std::span<const std::string> paths);

  // Every queued path in arrival order; the queue is left empty.
  std::vector<std::string> take();

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

// What the desktop shell calls when a second launch forwards its arguments
// or the desktop asks the running program to open files: queues the PDF
// paths among args (relative ones against working_dir, the folder the other
// launch ran in) into the registered OpenedFilesQueue, then emits
// "pdf://opened-files" with a null payload through host. The event goes out
// even when nothing was queued (nothing new, or no queue registered), so the
// interface always drains. Bringing the main window forward is the shell's
// part. Returns add_arguments' answer (false without a queue).
bool deliver_opened_files(const StateRegistry& states, CommandHost& host,
                          std::span<const std::string> args, const std::filesystem::path& working_dir);
