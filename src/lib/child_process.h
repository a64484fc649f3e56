#pragma once
// Runs an external program as a child process without a shell: the program
// is looked up on the search path and gets its arguments as an array, its
// standard input from the null device and no descriptor of ours beyond its
// three standard streams. Standard output, and on request standard error,
// are read whole (both at once, so a child filling one pipe never blocks);
// the call returns once the child has ended.

#include <string>
#include <vector>

struct ChildCommand {
  std::string program;
  std::vector<std::string> arguments;
  // "NAME=value" entries that replace or add to the inherited environment.
  std::vector<std::string> environment;
  // Standard error is read as well; otherwise it goes to the null device.
  bool capture_error = false;
};

struct ChildOutcome {
  // False when the program could not be started (start_error: errno).
  bool started = false;
  int start_error = 0;
  // True when the child exited by itself (not by a signal) with status 0.
  bool succeeded = false;
  std::string output;
  std::string error_output;
};

ChildOutcome run_child(const ChildCommand& command);
