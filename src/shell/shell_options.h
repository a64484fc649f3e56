#pragma once
// Command-line switches of the desktop application. Every other argument is
// a candidate file to open (the opened-files rule drops anything that begins
// with "-", so these switches never reach it).

#include <filesystem>
#include <optional>
#include <span>
#include <string>

struct ShellOptions {
  // --automation: WebKitWebDriver may drive the window; software rendering.
  bool automation = false;
  // --print-to-file=PATH (with --automation only): "print_window" writes a
  // PDF to PATH instead of showing the print dialog.
  std::optional<std::filesystem::path> print_to_file;
  // --dev-server (debug builds only): the page comes from the development
  // server instead of the embedded files.
  bool dev_server = false;
};

ShellOptions parse_shell_options(std::span<char* const> argv);
