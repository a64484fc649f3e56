#pragma once
// Everything the updater reaches outside itself: its settings, the cache
// folder, the running executable, renames, external programs, the network,
// the "update-progress" event and the end of the application. The commands
// use SystemUpdateEnvironment; tests substitute parts of it to run the
// updater whole against a local server and temporary folders.

#include <cstdint>
#include <expected>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "lib/json.h"
#include "updater/http_client.h"

class CommandHost;

inline constexpr std::string_view kUpdateProgressEvent = "update-progress";

class UpdateEnvironment {
 public:
  virtual ~UpdateEnvironment() = default;

  // Settings.
  virtual std::string manifest_location() = 0;
  // Certificates trusted instead of the system's; none: the system's.
  virtual std::optional<std::filesystem::path> trusted_ca_file() = 0;

  // The application's cache folder, or the text of why there is none.
  virtual std::expected<std::filesystem::path, std::string> cache_dir() = 0;
  // The running executable's path as the system reports it.
  virtual std::expected<std::filesystem::path, std::string> executable_path() = 0;

  // Files.
  virtual std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

  // Programs.
  virtual std::expected<int, std::string> run_program(const std::vector<std::string>& argv) = 0;
  virtual std::expected<void, std::string> start_detached(const std::vector<std::string>& argv) = 0;
  // Shows the update archive to the user after a failed installation;
  // its outcome is ignored.
  virtual void show_to_user(const std::filesystem::path& archive) = 0;

  // The network.
  virtual std::expected<HttpDone, HttpError> http_get(std::string_view url, const HttpSettings& settings,
                                                      HttpHandlers& handlers) = 0;

  // Events and the end.
  virtual void emit_progress(uint64_t received, uint64_t total) = 0;
  virtual void end_application(int status) = 0;
};

// The real system, with the event and the end going through the command
// host's lasting forms (safe after the host's window has gone).
class SystemUpdateEnvironment : public UpdateEnvironment {
 public:
  explicit SystemUpdateEnvironment(CommandHost& host);

  std::string manifest_location() override;
  std::optional<std::filesystem::path> trusted_ca_file() override { return std::nullopt; }
  std::expected<std::filesystem::path, std::string> cache_dir() override;
  std::expected<std::filesystem::path, std::string> executable_path() override;
  std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  std::expected<int, std::string> run_program(const std::vector<std::string>& argv) override;
  std::expected<void, std::string> start_detached(const std::vector<std::string>& argv) override;
  void show_to_user(const std::filesystem::path& archive) override;
  std::expected<HttpDone, HttpError> http_get(std::string_view url, const HttpSettings& settings,
                                              HttpHandlers& handlers) override;
  void emit_progress(uint64_t received, uint64_t total) override;
  void end_application(int status) override;

 private:
  std::function<void(std::string_view, Json)> emit_;
  std::function<void(int)> request_exit_;
};
