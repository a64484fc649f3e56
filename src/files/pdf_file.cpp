#include "files/pdf_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

constexpr int kMaxLinkHops = 40;
constexpr long kDefaultNameMax = 255;

// The longest file name the folder takes.
long name_max(const fs::path& folder) {
  errno = 0;
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? limit : kDefaultNameMax;
}

// The first bytes of text, at most count, not cutting a UTF-8 sequence.
std::string utf8_prefix(const std::string& text, size_t count) {
  if (text.size() <= count) return text;
  size_t end = count;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// ".<name>.<pid>-<nanoseconds>.tmp": hidden, and unique to this process and
// moment. When that would pass the folder's name limit (a target name of 225
// bytes or more), the target's name is cut short; the rest stays.
std::string temporary_name(const fs::path& target, long limit) {
  std::string file_name = target.filename().string();
  if (file_name.empty()) file_name = "document.pdf";
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const long long nanos = std::max<long long>(
      0, std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
  const std::string suffix = "." + std::to_string(getpid()) + "-" + std::to_string(nanos) + ".tmp";
  const long room = limit - 1 - static_cast<long>(suffix.size());
  if (static_cast<long>(file_name.size()) > room) file_name = utf8_prefix(file_name, room > 0 ? room : 0);
  return "." + file_name + suffix;
}

bool has_zero_byte(const fs::path& path) { return path.native().find('\0') != std::string::npos; }

// The process id in a temporary file name of target ("." + name + "." + pid
// + "-" + digits + ".tmp", as temporary_name makes it when the name is not
// cut short), or none when entry is no such name.
std::optional<pid_t> temporary_owner(std::string_view entry, std::string_view target_name) {
  const std::string_view suffix = ".tmp";
  if (entry.size() <= target_name.size() + 2 + suffix.size() || entry[0] != '.' ||
      entry.substr(1, target_name.size()) != target_name || entry[1 + target_name.size()] != '.' ||
      !entry.ends_with(suffix)) {
    return std::nullopt;
  }
  const size_t stamp_at = 2 + target_name.size();
  const std::string_view stamp = entry.substr(stamp_at, entry.size() - stamp_at - suffix.size());
  const size_t dash = stamp.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == stamp.size() || stamp[0] == '0') {
    return std::nullopt;
  }
  const std::string_view nanos = stamp.substr(dash + 1);
  if (nanos.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(stamp.data(), stamp.data() + dash, pid);
  if (error != std::errc() || end != stamp.data() + dash || pid <= 0) return std::nullopt;
  return pid;
}

// True only when the system says no process has this id; a process of
// another user (EPERM) still runs.
bool process_ended(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The file a save replaces: the target, or when the target is a symbolic
// link the file at the end of its chain (a relative link read against the
// link's own folder), so that the link stays and the file it names is saved.
Result<fs::path> save_destination(const fs::path& target) {
  fs::path current = target;
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    struct stat info{};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::error_code error;
    fs::path link = fs::read_symlink(current, error);
    if (error) return fail(error_from_io("SAVE_FAILED", error));
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  return fail(error_from_io("SAVE_FAILED", ELOOP));
}

// Closes fd on every path out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release_and_close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

Status write_all(int fd, std::span<const uint8_t> bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(error_from_io("SAVE_FAILED", errno));
    }
    if (count == 0) return fail(error_from_io_text("SAVE_FAILED", "failed to write whole buffer"));
    written += static_cast<size_t>(count);
  }
  return {};
}

Status sync_file(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return fail(error_from_io("SAVE_FAILED", errno));
  }
  return {};
}

// Who may read a written file: as the file it replaces (a new file as the
// umask allows), or the owner alone whatever was there before.
enum class FileAccess { keep, owner_only };

Status write_temporary(const fs::path& temporary, const fs::path& target,
                       std::span<const uint8_t> bytes, FileAccess access, bool& created) {
  const mode_t mode = access == FileAccess::owner_only ? 0600 : 0666;
  FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (fd.get() < 0) return fail(error_from_io("SAVE_FAILED", errno));
  created = true;

  // Keep an existing file's permissions: saving a private document must not
  // make it readable by others.
  struct stat existing{};
  if (access == FileAccess::keep && ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
      return fail(error_from_io("SAVE_FAILED", errno));
    }
    (void)::fchown(fd.get(), existing.st_uid, existing.st_gid);  // allowed to fail
  }

  if (auto written = write_all(fd.get(), bytes); !written) return written;
  if (auto synced = sync_file(fd.get()); !synced) return synced;
  if (fd.release_and_close() != 0) return fail(error_from_io("SAVE_FAILED", errno));
  return {};
}

}  // namespace

bool is_pdf_path(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return ascii_iequals(name.substr(dot + 1), "pdf");
}

bool names_regular_file(const fs::path& path) {
  if (has_zero_byte(path)) return false;
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Result<SharedBytes> read_pdf_file(const fs::path& path) {
  if (!is_pdf_path(path.string())) return fail(command_error("NOT_A_PDF"));
  // The system would read a path with a zero byte as the shorter path before it.
  if (has_zero_byte(path)) return fail(command_error("FILE_NOT_FOUND"));
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return fail(command_error("FILE_NOT_FOUND"));
  if (!S_ISREG(info.st_mode)) return fail(command_error("FILE_NOT_FOUND"));
  if (static_cast<uint64_t>(info.st_size) > kMaxPdfFileBytes) return fail(command_error("FILE_TOO_LARGE"));

  // The path may name something else by now (a pipe would block the open and
  // every read): open without waiting, and read only a regular file.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return fail(error_from_io("READ_FAILED", errno));
  struct stat opened{};
  if (::fstat(fd.get(), &opened) != 0) return fail(error_from_io("READ_FAILED", errno));
  if (!S_ISREG(opened.st_mode)) return fail(command_error("FILE_NOT_FOUND"));
  if (static_cast<uint64_t>(opened.st_size) > kMaxPdfFileBytes) return fail(command_error("FILE_TOO_LARGE"));
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return fail(error_from_io("READ_FAILED", errno));
  }

  auto buffer = std::make_shared<ByteBuffer>(static_cast<size_t>(opened.st_size));
  size_t filled = 0;
  while (filled < buffer->size()) {
    const ssize_t count = ::read(fd.get(), buffer->data() + filled, buffer->size() - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(error_from_io("READ_FAILED", errno));
    }
    if (count == 0) return fail(error_from_io_text("READ_FAILED", "failed to fill whole buffer"));
    filled += static_cast<size_t>(count);
  }
  return SharedBytes(std::move(buffer));
}

namespace {

// Moves temporary to target; without replace, an existing target is never
// replaced (renameat2 with RENAME_NOREPLACE, or a hard link where the file
// system lacks it). Answers the errno of the failure, 0 on success.
int move_into_place(const fs::path& temporary, const fs::path& target, bool replace) {
  if (replace) return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (::link(temporary.c_str(), target.c_str()) != 0) return errno;
  ::unlink(temporary.c_str());
  return 0;
}

Status write_atomic(const fs::path& target, std::span<const uint8_t> bytes, bool replace,
                    FileAccess access = FileAccess::keep) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const fs::path temporary = folder / temporary_name(target, name_max(folder));

  bool created = false;
  auto written = write_temporary(temporary, target, bytes, access, created);
  if (written) {
    if (const int error = move_into_place(temporary, target, replace); error != 0) {
      written = fail(error == EEXIST && !replace ? command_error("FILE_EXISTS") : error_from_io("SAVE_FAILED", error));
    }
  }
  if (!written) {
    if (created) ::unlink(temporary.c_str());  // never someone else's file
    return written;
  }
  // Make the rename itself durable; a failure here does not undo the save.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)::fsync(dir.get());
  return {};
}

}  // namespace

Status write_file_atomic(const fs::path& requested, std::span<const uint8_t> bytes) {
  if (has_zero_byte(requested)) {
    return fail(error_from_io_text("SAVE_FAILED", "file name contained an unexpected NUL byte"));
  }
  auto destination = save_destination(requested);
  if (!destination) return fail(std::move(destination.error()));
  return write_atomic(*destination, bytes, true);
}

void remove_leftover_temporaries(const fs::path& requested) {
  if (has_zero_byte(requested)) return;
  auto target = save_destination(requested);
  if (!target) return;
  const std::string name = target->filename().string();
  if (name.empty()) return;
  fs::path folder = target->parent_path();
  if (folder.empty()) folder = ".";
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return;
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(listing.get())) {
    const auto owner = temporary_owner(entry->d_name, name);
    if (owner && process_ended(*owner)) leftovers.emplace_back(entry->d_name);
  }
  for (const std::string& leftover : leftovers) {
    const fs::path path = folder / leftover;
    struct stat info{};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
  }
}

Status write_private_file_atomic(const fs::path& target, std::span<const uint8_t> bytes) {
  if (has_zero_byte(target)) {
    return fail(error_from_io_text("SAVE_FAILED", "file name contained an unexpected NUL byte"));
  }
  return write_atomic(target, bytes, true, FileAccess::owner_only);
}

Status write_new_file_atomic(const fs::path& target, std::span<const uint8_t> bytes) {
  if (has_zero_byte(target)) {
    return fail(error_from_io_text("SAVE_FAILED", "file name contained an unexpected NUL byte"));
  }
  // No link is followed: a link at the target, even one that leads nowhere,
  // is a name that is taken.
  return write_atomic(target, bytes, false);
}
