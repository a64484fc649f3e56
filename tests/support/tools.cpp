/*
 * Runs shell commands for the tests, capturing output and exit code, and quotes paths for them.
 */
#include "support/tools.h"

#include <sys/wait.h>

#include <cstdio>

ToolOutput run_tool(const std::string& command_line) {
  ToolOutput run;
  FILE* pipe = ::popen((command_line + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char chunk[4096];
  size_t count = 0;
  while ((count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, count);
  const int status = ::pclose(pipe);
  // A tool ended by a signal has no exit code and reports -1, as does a failed popen.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string shell_quote(const std::filesystem::path& path) {
  std::string quoted = "'";
  for (char c : path.string()) {
    // it's becomes 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}
