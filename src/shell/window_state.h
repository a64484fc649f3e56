#pragma once
// The saved state of the application's windows, one entry per window label,
// in the file ".window-state.json" of the application data folder:
//
//   {"main": {"width": 1320, "height": 880, "x": 300, "y": 100,
//             "maximized": false, "visible": true, "fullscreen": false}}
//
// Size and position are those of the window in its normal (not maximised,
// not full screen) state; "x" and "y" are absent where the display server
// does not report positions. GTK-free.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/command_error.h"

inline constexpr const char* kWindowStateFileName = ".window-state.json";

struct WindowState {
  int width = 0;
  int height = 0;
  std::optional<int> x;
  std::optional<int> y;
  bool maximized = false;
  bool visible = true;
  bool fullscreen = false;

  bool operator==(const WindowState&) const = default;
};

// The entry of one window; none when the file is missing, damaged, has no
// entry for the label, or the entry's size is not positive.
std::optional<WindowState> read_window_state(const std::filesystem::path& file, std::string_view label);

// Replaces the label's entry, keeping the other windows' entries of a readable
// file, and writes the file atomically. A damaged file is replaced.
// "SAVE_FAILED" with the system's text when the file cannot be written.
Status write_window_state(const std::filesystem::path& file, std::string_view label,
                          const WindowState& state);
