// The web view gives up compositing only where there is no GPU, and never
// against a value the user set.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/web_render_mode.h"

namespace fs = std::filesystem;

namespace {

fs::path dri_folder(const std::string& name, std::initializer_list<const char*> nodes) {
  const fs::path dir = fs::path(QV_TEST_OUTPUT_DIR) / "dri" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* node : nodes) std::ofstream(dir / node).put('\0');
  return dir;
}

// A display node such as card0 is not enough without a render node. Of the values tried for the
// software switch, only "1" overrules a render node; "0" and an empty text do not.
TEST(WebRenderMode, GpuIsARenderNodeWithoutForcedSoftwareGl) {
  const struct {
    const char* name;
    std::initializer_list<const char*> nodes;
    const char* libgl_always_software;
    bool gpu;
  } cases[] = {
      {"render-node", {"card0", "renderD128"}, nullptr, true},
      {"software-off", {"renderD128"}, "0", true},
      {"software-empty", {"renderD128"}, "", true},
      {"display-only", {"card0"}, nullptr, false},
      {"empty", {}, nullptr, false},
      {"software-forced", {"renderD128"}, "1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gpu_present(dri_folder(c.name, c.nodes), c.libgl_always_software), c.gpu) << c.name;
  }
  // A folder that does not exist counts as no GPU.
  EXPECT_FALSE(gpu_present(fs::path(QV_TEST_OUTPUT_DIR) / "dri" / "missing", nullptr));
}

// An empty result means the environment is left alone, which holds for either user value, "0" or
// "1".
TEST(WebRenderMode, CompositingOffOnlyWithoutGpuAndWithoutUserValue) {
  EXPECT_EQ(compositing_switch(false, nullptr), std::optional<const char*>("1"));
  EXPECT_FALSE(compositing_switch(true, nullptr));
  EXPECT_FALSE(compositing_switch(false, "0"));
  EXPECT_FALSE(compositing_switch(true, "1"));
}

}  // namespace
