/*
 * Feeds JSON request lines to the driver through a shell command, with files as its standard input
 * and output, and parses what it prints. run_driver only serialises its requests and hands them to
 * run_driver_text. The whole batch is sent before any answer can be read; reply, channel_events
 * and error_code then search the collected lines.
 */
#include "support/driver.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

#include "lib/app_paths.h"

namespace fs = std::filesystem;

const DriverJson& DriverRun::reply(const DriverJson& id) const {
  for (const auto& line : lines) {
    // Ids are compared as JSON values, so 1 and "1" differ; the first matching line wins.
    if (line.contains("id") && line["id"] == id) return line;
  }
  throw std::runtime_error("no reply for id " + id.dump());
}

std::vector<DriverJson> DriverRun::channel_events(uint64_t channel) const {
  std::vector<DriverJson> events;
  for (const auto& line : lines) {
    if (line.contains("channel") && line["channel"] == channel) events.push_back(line["event"]);
  }
  return events;
}

fs::path driver_data_dir(const fs::path& home) { return home / "data" / kAppIdentifier; }

DriverJson request(const DriverJson& id, const std::string& cmd, DriverJson args) {
  return DriverJson{{"id", id}, {"cmd", cmd}, {"args", std::move(args)}};
}

DriverRun run_driver_text(const std::string& input, const DriverOptions& options) {
  static std::atomic<int> counter = 0;
  const fs::path dir = fs::path(QV_TEST_OUTPUT_DIR) / "driver-io";
  fs::create_directories(dir);
  // The process id keeps test processes that run side by side apart, and the counter does so for
  // runs within one process.
  const std::string stem = std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const fs::path in = dir / (stem + ".in");
  const fs::path out = dir / (stem + ".out");
  // The temporary stream closes at the end of this statement, so the input is complete before the
  // shell opens it.
  std::ofstream(in) << input;

  // Data folders of the application, private to this run unless given.
  const fs::path home = options.home.empty() ? dir / (stem + ".home") : options.home;
  std::string command = "env XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CACHE_HOME='" +
                        (home / "cache").string() + "' XDG_CONFIG_HOME='" + (home / "config").string() + "'";
  // env applies assignments from left to right, so an entry that names one of the XDG variables
  // replaces the value set above.
  for (const auto& assignment : options.environment) command += " '" + assignment + "'";
  command += " '" + (options.driver.empty() ? std::string(QV_DRIVER) : options.driver) + "'";
  if (options.pipeline) command += " --pipeline";
  if (!options.bytes_dir.empty()) command += " --bytes-dir '" + options.bytes_dir.string() + "'";
  // The prefix wraps env and the driver, while the shell itself opens the redirected files before
  // the prefix runs.
  if (!options.command_prefix.empty()) command = options.command_prefix + " " + command;
  command += " < '" + in.string() + "' > '" + out.string() + "'";

  DriverRun run;
  const int status = std::system(command.c_str());
  // Death by a signal is reported as shells do it: signal 6 gives 134.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // A line that is not JSON makes parse throw, which leaves both files on disk because they are
    // removed only after the loop.
    if (!line.empty()) run.lines.push_back(DriverJson::parse(line));
  }
  fs::remove(in);
  fs::remove(out);
  return run;
}

DriverRun run_driver(const std::vector<DriverJson>& requests, const DriverOptions& options) {
  std::string input;
  for (const auto& line : requests) input += line.dump() + "\n";
  return run_driver_text(input, options);
}

std::optional<DriverOptions> sanitized_driver_options() {
#ifdef QV_SANITIZED_DRIVER
  DriverOptions options;
  options.driver = QV_SANITIZED_DRIVER;
  // A report has to end the process to show in exit_code. Leak reports are switched off.
  options.environment = {"ASAN_OPTIONS=abort_on_error=1:detect_leaks=0",
                         "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"};
  return options;
#else
  return std::nullopt;
#endif
}

bool is_command_error(const DriverJson& reply) {
  return reply.contains("err") && reply["err"].is_object() && reply["err"]["code"].is_string();
}

std::string DriverRun::error_code(const DriverJson& id) const {
  const DriverJson& answer = reply(id);
  if (answer.contains("err") && answer["err"].is_object()) return answer["err"].value("code", std::string("?"));
  return "no error: " + answer.dump();
}
