#include "updater/update_environment.h"

#include "commands/host.h"
#include "lib/app_paths.h"
#include "updater/child_process.h"
#include "updater/manifest.h"

namespace fs = std::filesystem;

SystemUpdateEnvironment::SystemUpdateEnvironment(CommandHost& host)
    : emit_(host.lasting_emitter()), request_exit_(host.lasting_exit_requester()) {}

std::string SystemUpdateEnvironment::manifest_location() { return default_manifest_location(); }

std::expected<fs::path, std::string> SystemUpdateEnvironment::cache_dir() {
  auto dir = app_cache_dir();
  if (!dir) return std::unexpected(dir.error().message);
  return *dir;
}

std::expected<fs::path, std::string> SystemUpdateEnvironment::executable_path() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(error.message());
  return path;
}

std::error_code SystemUpdateEnvironment::rename(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  return error;
}

std::expected<int, std::string> SystemUpdateEnvironment::run_program(const std::vector<std::string>& argv) {
  return ::run_program(argv);
}

std::expected<void, std::string> SystemUpdateEnvironment::start_detached(const std::vector<std::string>& argv) {
  return ::start_detached(argv);
}

void SystemUpdateEnvironment::show_to_user(const fs::path& archive) {
  (void)::run_program({"xdg-open", archive.string()});
}

std::expected<HttpDone, HttpError> SystemUpdateEnvironment::http_get(std::string_view url,
                                                                     const HttpSettings& settings,
                                                                     HttpHandlers& handlers) {
  return ::http_get(url, settings, handlers);
}

void SystemUpdateEnvironment::emit_progress(uint64_t received, uint64_t total) {
  emit_(kUpdateProgressEvent, Json{{"received", received}, {"total", total}});
}

void SystemUpdateEnvironment::end_application(int status) { request_exit_(status); }
