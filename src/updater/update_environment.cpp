#include "updater/update_environment.h"

#include "commands/host.h"
#include "lib/app_paths.h"
#include "lib/child_process.h"
#include "lib/command_error.h"
#include "updater/manifest.h"

namespace fs = std::filesystem;

namespace {

// An installation tool: found on the search path, with the application's
// standard input and outputs.
ChildCommand installation_command(const std::vector<std::string>& argv) {
  ChildCommand command;
  command.program = argv.front();
  command.arguments.assign(argv.begin() + 1, argv.end());
  command.inherit_input = true;
  command.output = ChildOutput::inherit;
  command.error = ChildOutput::inherit;
  return command;
}

}  // namespace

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
  if (argv.empty()) return std::unexpected(std::string("no program to run"));
  const ChildOutcome outcome = run_child(installation_command(argv));
  if (!outcome.started) return std::unexpected(os_error_text(outcome.start_error));
  if (outcome.wait_error != 0) return std::unexpected(os_error_text(outcome.wait_error));
  // A program ended by a signal counts as 128 plus the signal, as in a shell.
  if (outcome.signal != 0) return 128 + outcome.signal;
  return outcome.exit_status;
}

std::expected<void, std::string> SystemUpdateEnvironment::start_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::unexpected(std::string("no program to run"));
  ChildCommand command = installation_command(argv);
  command.new_session = true;
  auto started = ::start_detached(command);
  if (!started) return std::unexpected(os_error_text(started.error()));
  return {};
}

void SystemUpdateEnvironment::show_to_user(const fs::path& archive) {
  (void)SystemUpdateEnvironment::run_program({"xdg-open", archive.string()});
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
