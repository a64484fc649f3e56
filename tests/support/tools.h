#pragma once
// Running an outside program (pngcheck, identify, webpinfo, pdftotext, ...)
// as an independent reader of the files the program wrote.

#include <filesystem>
#include <string>

struct ToolOutput {
  int exit_code = -1;
  // Standard output and standard error together.
  std::string output;
};

// Runs a shell command line and collects what it prints.
ToolOutput run_tool(const std::string& command_line);

// The path quoted for a shell command line.
std::string shell_quote(const std::filesystem::path& path);
