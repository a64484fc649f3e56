#pragma once
// Runs the headless driver quorvane-cmd on request lines and collects its
// output lines, as every end-to-end check of a command does.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using DriverJson = nlohmann::ordered_json;

struct DriverRun {
  std::vector<DriverJson> lines;
  int exit_code = 0;

  // The reply line for a request id (throws when absent).
  const DriverJson& reply(const DriverJson& id) const;
  // The code of the error the request was answered with, or "no error: "
  // and the reply when it succeeded.
  std::string error_code(const DriverJson& id) const;
  // Every line that carries an event of channel n, in order.
  std::vector<DriverJson> channel_events(uint64_t channel) const;
};

struct DriverOptions {
  // A command line put in front of the driver's (for instance one that drops
  // privileges); empty for none.
  std::string command_prefix;
  bool pipeline = false;
  std::filesystem::path bytes_dir;
  // Extra environment assignments ("NAME=value").
  std::vector<std::string> environment;
  // Another build of the driver (a sanitizer build); empty for the usual one.
  std::string driver;
  // The folder whose data/, cache/ and config/ subfolders serve as the
  // application's XDG folders; runs that share it share the library. Empty:
  // a fresh folder private to the run.
  std::filesystem::path home;
};

// The application data folder a run with options.home = home uses.
std::filesystem::path driver_data_dir(const std::filesystem::path& home);

// Options that run the sanitizer build of the driver (reports abort the run),
// or none when this build has no such driver.
std::optional<DriverOptions> sanitized_driver_options();

DriverRun run_driver(const std::vector<DriverJson>& requests, const DriverOptions& options = {});

// True for an answer that is a CommandError: {"err": {"code": "...", ...}}.
bool is_command_error(const DriverJson& reply);
DriverRun run_driver_text(const std::string& input, const DriverOptions& options = {});

// One request line.
DriverJson request(const DriverJson& id, const std::string& cmd, DriverJson args = DriverJson::object());
