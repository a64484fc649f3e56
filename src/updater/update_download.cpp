/*
 * Downloads the release archive into a partial file, checks its size and SHA-512 against the
 * manifest and only then renames it to its final name. The status handler opens the file; the
 * piece handler counts, digests and writes. Handlers can only answer false to stop, so they note
 * the reason in local variables that download_update reads after the transfer. update_download
 * puts the checks for a running download or installation around this and records the verified path
 * in the UpdaterState.
 */
#include "updater/update_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "lib/command_error.h"
#include "updater/sha512_digest.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(30);
constexpr auto kStallTimeout = std::chrono::seconds(60);
constexpr std::string_view kDownloadFailed = "UPDATE_DOWNLOAD_FAILED";

// The file being written, removed unless kept.
class PartialFile {
 public:
  explicit PartialFile(fs::path path) : path_(std::move(path)) {}
  // Runs on every way out of download_update, so a refused, broken or mismatched download leaves
  // no partial file. Removing a file that was never created does no harm.
  ~PartialFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) {
      std::error_code ignored;
      fs::remove(path_, ignored);
    }
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // The system's text on failure.
  std::expected<void, std::string> create() {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) return std::unexpected(os_error_text(errno));
    return {};
  }
  bool is_open() const { return fd_ >= 0; }
  std::expected<void, std::string> write(std::string_view piece) {
    while (!piece.empty()) {
      const ssize_t written = ::write(fd_, piece.data(), piece.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(os_error_text(errno));
      }
      // The system may take less than it was offered: when 10,000 of 16,384 bytes are written, the
      // loop goes on with the other 6,384.
      piece.remove_prefix(size_t(written));
    }
    return {};
  }
  std::expected<void, std::string> close() {
    const int fd = fd_;
    // Cleared first, so that the destructor does not close the same number again, even after a
    // failed close; by then it could belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) return std::unexpected(os_error_text(errno));
    return {};
  }
  const fs::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  fs::path path_;
  int fd_ = -1;
  bool kept_ = false;
};

}  // namespace

fs::path updates_dir(const fs::path& cache_dir) { return cache_dir / "updates"; }

UpdateResult<std::string> update_file_name(std::string_view url) {
  // The query goes before the last slash is sought, since it may contain slashes itself:
  // "releases/app.tar.gz?from=a/b" gives "app.tar.gz".
  url = url.substr(0, url.find_first_of("?#"));
  const size_t slash = url.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? url : url.substr(slash + 1);
  // The name becomes part of a path in the updates folder, so it must not be able to point
  // elsewhere. An address ending in a slash has an empty name and is refused as well.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("\\:") != std::string_view::npos) {
    return update_failure("Bad update URL");
  }
  return std::string(name);
}

UpdateResult<fs::path> download_update(const Manifest& manifest, UpdateEnvironment& environment) {
  auto name = update_file_name(manifest.url);
  if (!name) return std::unexpected(name.error());
  auto cache = environment.cache_dir();
  if (!cache) return update_failure(cache.error());
  const fs::path folder = updates_dir(*cache);
  std::error_code error;
  fs::remove_all(folder, error);
  // create_directories also returns false when the folder already exists; only a set error code
  // means failure.
  if (!fs::create_directories(folder, error) && error) return update_failure(error.message());

  const fs::path target = folder / *name;
  PartialFile file(folder / ("." + *name + ".download"));
  Sha512Digest digest;
  uint64_t received = 0;
  uint64_t reported = 0;
  bool overlong = false;
  std::optional<std::string> local_failure;  // a bare text: creating or writing the file
  std::optional<long> refused_status;

  HttpSettings settings;
  settings.connect_timeout = kConnectTimeout;
  settings.stall_timeout = kStallTimeout;
  settings.ca_file = environment.trusted_ca_file();
  HttpHandlers handlers;
  handlers.on_status = [&](long status) {
    if (status >= 400 && status <= 599) {
      refused_status = status;
      return false;
    }
    // Opened only once the status is accepted, so an error response creates no file.
    if (auto created = file.create(); !created) {
      local_failure = created.error();
      return false;
    }
    return true;
  };
  handlers.on_piece = [&](std::string_view piece) {
    received += piece.size();
    // Tested before the piece is digested or written: with a size of 1000 and 900 bytes received,
    // a piece of 200 makes 1100 and stops the transfer, and none of it reaches the disk.
    if (received > manifest.size) {
      overlong = true;
      return false;
    }
    digest.update(piece);
    if (auto written = file.write(piece); !written) {
      local_failure = written.error();
      return false;
    }
    // Reports are at least one step apart, except the last, which is sent at the full size however
    // small the remainder.
    if (received - reported >= kProgressStepBytes || received == manifest.size) {
      reported = received;
      environment.emit_progress(received, manifest.size);
    }
    return true;
  };

  auto done = environment.http_get(manifest.url, settings, handlers);
  if (!done) {
    if (done.error().stage == HttpStage::setup) return update_failure(done.error().text);
    return update_failure(update_error(kDownloadFailed, done.error().text));
  }
  if (refused_status) {
    return update_failure(update_error(kDownloadFailed, "HTTP status " + http_status_text(*refused_status)));
  }
  if (local_failure) return update_failure(*local_failure);
  if (!file.is_open()) return update_failure(std::string(kUpdateVerifyFailed));
  // Closed before the rename, because a write error may show up only at the close.
  if (auto closed = file.close(); !closed) return update_failure(closed.error());

  const std::string encoded = digest.finish_base64();
  // The empty digest needs its own test: it means that none could be computed, and it would
  // otherwise equal an empty sha512 in the manifest.
  if (overlong || received != manifest.size || encoded.empty() || encoded != manifest.sha512) {
    return update_failure(std::string(kUpdateVerifyFailed));
  }
  if (auto moved = environment.rename(file.path(), target)) return update_failure(moved.message());
  // Only after the rename has succeeded; until then the partial file still has to be removed.
  file.keep();
  return target;
}

UpdateResult<Json> update_download(UpdaterState& state, UpdateEnvironment& environment) {
  // Sets the flag and reads its old value in one step, so of two simultaneous calls only one goes
  // on. The release object comes after this test, so that a refused call does not give up the flag
  // of the running one.
  if (state.downloading.exchange(true)) return update_failure(std::string(kAlreadyDownloading));
  FlagRelease release(state.downloading);
  // Both would empty the updates folder and write the same file.
  if (state.installing.load()) return update_failure(std::string(kAlreadyInstalling));

  auto manifest = require_update(state, environment);
  if (!manifest) return std::unexpected(manifest.error());
  // Has to come before download_update, which would empty the folder holding the finished file.
  if (downloaded_update(state, manifest->version)) return Json(nullptr);
  auto path = download_update(*manifest, environment);
  if (!path) return std::unexpected(path.error());
  state.set_downloaded({manifest->version, std::move(*path)});
  return Json(nullptr);
}
