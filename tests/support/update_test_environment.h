#pragma once
// The updater's real environment with the parts a test must see or steer
// replaced: the manifest location, trusted certificates, the cache folder,
// the running executable, a failing rename, the progress events, the
// showing of the archive and the end of the application.

#include <functional>
#include <mutex>
#include <vector>

#include "support/in_process.h"
#include "updater/update_environment.h"

// Built before the environment that takes the host.
struct TestHostHolder {
  InProcessHost test_host;
};

class TestUpdateEnvironment : private TestHostHolder, public SystemUpdateEnvironment {
 public:
  TestUpdateEnvironment() : SystemUpdateEnvironment(test_host) {}

  std::string manifest_location_value;
  std::optional<std::filesystem::path> ca_file;
  std::filesystem::path cache;
  std::filesystem::path executable;
  // Answers an error for the renames it chooses.
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename_fault;

  std::string manifest_location() override { return manifest_location_value; }
  std::optional<std::filesystem::path> trusted_ca_file() override { return ca_file; }
  std::expected<std::filesystem::path, std::string> cache_dir() override { return cache; }
  std::expected<std::filesystem::path, std::string> executable_path() override { return executable; }
  std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (rename_fault) {
      if (auto error = rename_fault(from, to)) return error;
    }
    return SystemUpdateEnvironment::rename(from, to);
  }
  void show_to_user(const std::filesystem::path& archive) override {
    std::lock_guard lock(mutex_);
    shown.push_back(archive);
  }
  void emit_progress(uint64_t received, uint64_t total) override {
    std::lock_guard lock(mutex_);
    progress.emplace_back(received, total);
  }
  void end_application(int status) override {
    std::lock_guard lock(mutex_);
    exit_statuses.push_back(status);
  }

  std::vector<std::pair<uint64_t, uint64_t>> progress;
  std::vector<std::filesystem::path> shown;
  std::vector<int> exit_statuses;

 private:
  std::mutex mutex_;
};
