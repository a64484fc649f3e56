/*
 * Reads the command line in one pass into ShellOptions and passes over, without an error, whatever
 * it does not recognise.
 */
#include "shell/shell_options.h"

#include <string_view>

ShellOptions parse_shell_options(std::span<char* const> argv) {
  ShellOptions options;
  std::optional<std::filesystem::path> print_to_file;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string_view arg = argv[i];
    constexpr std::string_view print_prefix = "--print-to-file=";
    if (arg == "--automation") {
      options.automation = true;
    } else if (arg.starts_with(print_prefix) && arg.size() > print_prefix.size()) {
      print_to_file = std::filesystem::absolute(std::filesystem::path(arg.substr(print_prefix.size())));
    } else if (arg == "--dev-server") {
#ifdef QV_DEBUG_BUILD
      options.dev_server = true;
#endif
    }
  }
  // Decided after the loop, so the two switches work in either order; without --automation the
  // path is dropped.
  if (options.automation) options.print_to_file = std::move(print_to_file);
  return options;
}
