#pragma once
// External programs for the installation: run to their end, or started
// detached in a session of their own. Programs are found on the search path
// and get an argument array (no shell parses it); they inherit the
// application's standard input and outputs.

#include <expected>
#include <string>
#include <vector>

// The program's exit status (a program ended by a signal counts as 128 plus
// the signal), or the system's text when it could not be started.
std::expected<int, std::string> run_program(const std::vector<std::string>& argv);

// Starts the program without waiting for it; it is reaped in the background
// so that it leaves no zombie while this process lives.
std::expected<void, std::string> start_detached(const std::vector<std::string>& argv);
