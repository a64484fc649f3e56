#include "files/opened_files.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "files/pdf_file.h"
#include "lib/unicode_text.h"

namespace fs = std::filesystem;

namespace {

// The folder relative arguments are taken against, made absolute.
fs::path absolute_working_dir(const fs::path& working_dir) {
  std::error_code error;
  if (working_dir.empty()) {
    fs::path current = fs::current_path(error);
    return error ? fs::path() : current;
  }
  if (working_dir.is_absolute()) return working_dir;
  fs::path absolute = fs::absolute(working_dir, error);
  return error ? working_dir : absolute;
}

// working_dir / argument with "." components and repeated slashes removed.
// ".." is kept: through a symbolic link it does not mean the lexical parent.
std::string resolve_argument(const std::string& argument, const fs::path& working_dir) {
  const fs::path given(argument);
  const fs::path joined = given.is_absolute() || working_dir.empty() ? given : working_dir / given;
  fs::path cleaned = joined.root_path();
  for (const fs::path& part : joined.relative_path()) {
    if (part.empty() || part == ".") continue;
    cleaned /= part;
  }
  return cleaned.string();
}

}  // namespace

bool is_existing_pdf(const fs::path& path) {
  return is_pdf_path(path.native()) && names_regular_file(path);
}

std::vector<std::string> collect_pdf_args(std::span<const std::string> args, const fs::path& working_dir) {
  const fs::path base = absolute_working_dir(working_dir);
  std::vector<std::string> kept;
  for (const std::string& argument : args) {
    if (kept.size() == kMaxOpenedFiles) break;
    if (argument.empty() || argument.front() == '-') continue;
    // Checked on the text as given: "a.pdf/" names a folder, not a file.
    if (!is_pdf_path(argument)) continue;
    if (argument.find('\0') != std::string::npos || !is_valid_utf8(argument)) continue;
    std::string path = resolve_argument(argument, base);
    if (is_existing_pdf(path)) kept.push_back(std::move(path));
  }
  return kept;
}

bool OpenedFilesQueue::add_arguments(std::span<const std::string> args, const fs::path& working_dir) {
  // The file system is read before the lock is taken.
  return push(collect_pdf_args(args, working_dir));
}

bool OpenedFilesQueue::push(std::span<const std::string> paths) {
  std::lock_guard lock(mutex_);
  bool added = false;
  for (const std::string& path : paths) {
    if (std::find(paths_.begin(), paths_.end(), path) != paths_.end()) continue;
    if (paths_.size() >= kMaxOpenedFiles) continue;
    paths_.push_back(path);
    added = true;
  }
  return added;
}

std::vector<std::string> OpenedFilesQueue::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(paths_, {});
}

bool deliver_opened_files(const StateRegistry& states, CommandHost& host,
                          std::span<const std::string> args, const fs::path& working_dir) {
  bool added = false;
  if (auto queue = states.get<OpenedFilesQueue>()) added = queue->add_arguments(args, working_dir);
  try {
    host.emit(kOpenedFilesEvent, Json(nullptr));
  } catch (...) {
    // A failure to tell the interface is ignored; the queue still holds the paths.
  }
  return added;
}
