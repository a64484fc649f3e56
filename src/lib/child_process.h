#pragma once
// The one way the program starts other programs (text recognition, the
// updater's tools, the page helpers). No shell: the program gets its
// arguments as an array. It starts with the default signal actions and no
// blocked signals, and holds no descriptor of ours beyond its three
// standard streams and the descriptors the command hands it.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/owned_fd.h"

// Where the child's standard output or standard error goes.
enum class ChildOutput {
  null_device,
  // Ours: the child writes where we write.
  inherit,
  // A pipe that run_child reads whole (both pipes at once, so a child
  // filling one never blocks).
  capture,
};

struct ChildCommand {
  // Looked up on the search path unless it holds a slash.
  std::string program;
  // The child's argv[0]; the program when empty.
  std::string name;
  std::vector<std::string> arguments;
  // "NAME=value" entries that replace or add to the inherited environment.
  std::vector<std::string> environment;
  // Standard input is the null device unless it is ours.
  bool inherit_input = false;
  ChildOutput output = ChildOutput::null_device;
  ChildOutput error = ChildOutput::null_device;
  // Descriptors of ours the child gets as 3, 4, ... in this order (ours stay
  // open).
  std::vector<int> descriptors;
  // A session of its own (setsid), so that it outlives the end of ours and
  // no terminal signal of ours reaches it.
  bool new_session = false;
};

// A child that runs: its process id and our ends of the captured pipes
// (empty where the stream is not captured).
struct StartedChild {
  pid_t pid = -1;
  OwnedFd output;
  OwnedFd error;
};

// Starts the child without waiting for it; the caller reaps it (waitpid).
// The error is the system's errno (a missing program included).
std::expected<StartedChild, int> start_child(const ChildCommand& command);

struct ChildOutcome {
  // False when the program could not be started (start_error: errno).
  bool started = false;
  int start_error = 0;
  // How it ended: exit_status when it exited by itself, signal (not 0)
  // when a signal ended it; wait_error (errno) when it could not be waited
  // for, and then neither.
  int exit_status = -1;
  int signal = 0;
  int wait_error = 0;
  // The captured standard output and standard error.
  std::string output;
  std::string error_output;

  // Exited by itself (not by a signal) with status 0.
  bool succeeded() const { return started && wait_error == 0 && signal == 0 && exit_status == 0; }
};

// Starts the child, reads its captured streams to their end and returns
// once it has ended.
ChildOutcome run_child(const ChildCommand& command);

// Starts the child and reaps it on a thread of its own, so that it leaves
// no zombie while this process lives (without a thread it stays one until
// this process ends). Captured streams are not read: ask for none. The
// error is the system's errno.
std::expected<void, int> start_detached(const ChildCommand& command);

// A regular file (links followed) that this process may execute: false for
// a folder, a file without the execute permission and one on a file system
// mounted without execution.
bool is_executable_file(const std::filesystem::path& path);
