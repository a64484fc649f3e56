// The window-state file: one entry per window label, kept across writes of
// other windows, ignored when damaged.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/window_state.h"

namespace fs = std::filesystem;

namespace {

// Wipes and recreates a folder of the test's own, so nothing from an earlier run can be read. Only
// the folder exists afterwards; the returned path names a file still to be written.
fs::path fresh_file(const std::string& name) {
  const fs::path dir = fs::path(QV_TEST_OUTPUT_DIR) / "window-state" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir / kWindowStateFileName;
}

TEST(WindowStateFile, RoundTripKeepsOtherWindows) {
  const fs::path file = fresh_file("round-trip");
  const WindowState main{1000, 700, 40, 60, false, true, false};
  const WindowState other{800, 600, std::nullopt, std::nullopt, true, true, true};
  ASSERT_TRUE(write_window_state(file, "other", other));
  // Written second on purpose: this write has to read the file back and carry the "other" entry
  // over.
  ASSERT_TRUE(write_window_state(file, "main", main));
  EXPECT_EQ(read_window_state(file, "main"), main);
  EXPECT_EQ(read_window_state(file, "other"), other);
  EXPECT_FALSE(read_window_state(file, "third"));
}

TEST(WindowStateFile, UnusableContentGivesNoState) {
  const fs::path file = fresh_file("damaged");
  EXPECT_FALSE(read_window_state(file, "main"));  // missing
  // Each text fails at a different point: parsing, the root's type, the entry's type, a zero,
  // negative, quoted or absent width, and last a repeated key.
  const char* contents[] = {
      "not json",
      "[1, 2]",
      R"({"main": 5})",
      R"({"main": {"width": 0, "height": 700}})",
      R"({"main": {"width": -10, "height": 700}})",
      R"({"main": {"width": "800", "height": 700}})",
      R"({"main": {"height": 700}})",
      R"({"main": {"width": 800, "height": 700}, "main": {"width": 900, "height": 700}})",
  };
  for (const char* content : contents) {
    // The temporary stream closes at the end of this statement, so the read below sees the whole
    // text.
    std::ofstream(file, std::ios::trunc) << content;
    EXPECT_FALSE(read_window_state(file, "main")) << content;
  }
  // A damaged file is replaced by the next write.
  ASSERT_TRUE(write_window_state(file, "main", {900, 600}));
  // The extra parentheses keep the macro from splitting the braces at their comma.
  EXPECT_EQ(read_window_state(file, "main"), (WindowState{900, 600}));
}

TEST(WindowStateFile, HalfAPositionIsNoPosition) {
  const fs::path file = fresh_file("position");
  std::ofstream(file) << R"({"main": {"width": 800, "height": 600, "x": 10, "maximized": true}})";
  const auto state = read_window_state(file, "main");
  ASSERT_TRUE(state);
  // An x of 10 without a y is dropped too, while the absent "visible" takes its default of true.
  EXPECT_FALSE(state->x);
  EXPECT_FALSE(state->y);
  EXPECT_TRUE(state->maximized);
  EXPECT_TRUE(state->visible);
}

}  // namespace
