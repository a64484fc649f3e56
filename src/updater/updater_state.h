#pragma once
// The updater's shared state, one per application, registered at start-up:
// the last verified download, the manifest of the last successful check and
// the flags of a running download and installation. Each lock is held only
// to copy or replace a value, never across the network or the disk.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "updater/manifest.h"

struct DownloadedUpdate {
  std::string version;  // the manifest's "version", byte for byte
  std::filesystem::path path;
};

class UpdaterState {
 public:
  std::optional<Manifest> manifest() const {
    std::lock_guard lock(mutex_);
    return manifest_;
  }
  void set_manifest(Manifest manifest) {
    std::lock_guard lock(mutex_);
    manifest_ = std::move(manifest);
  }
  std::optional<DownloadedUpdate> downloaded() const {
    std::lock_guard lock(downloaded_mutex_);
    return downloaded_;
  }
  void set_downloaded(DownloadedUpdate downloaded) {
    std::lock_guard lock(downloaded_mutex_);
    downloaded_ = std::move(downloaded);
  }

  std::atomic<bool> downloading{false};
  std::atomic<bool> installing{false};

 private:
  mutable std::mutex mutex_;
  std::optional<Manifest> manifest_;
  mutable std::mutex downloaded_mutex_;
  std::optional<DownloadedUpdate> downloaded_;
};

// Clears a flag on every way out of the command that set it.
class FlagRelease {
 public:
  explicit FlagRelease(std::atomic<bool>& flag) : flag_(flag) {}
  ~FlagRelease() { flag_.store(false); }
  FlagRelease(const FlagRelease&) = delete;
  FlagRelease& operator=(const FlagRelease&) = delete;

 private:
  std::atomic<bool>& flag_;
};
