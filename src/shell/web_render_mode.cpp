/*
 * Decides from the device folder and two environment variables whether WebKit's compositing is
 * switched off; choose_web_render_mode alone reads and sets the environment, and the two helpers
 * work on plain arguments.
 */
#include "shell/web_render_mode.h"

#include <cstdlib>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr const char* kCompositingVariable = "WEBKIT_DISABLE_COMPOSITING_MODE";

}  // namespace

bool gpu_present(const fs::path& dri_folder, const char* libgl_always_software) {
  if (libgl_always_software && std::string_view(libgl_always_software) != "" &&
      std::string_view(libgl_always_software) != "0") {
    return false;
  }
  std::error_code error;
  // A missing or unreadable folder sets the error, which ends the loop and counts as no GPU.
  for (fs::directory_iterator entry(dri_folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

std::optional<const char*> compositing_switch(bool gpu, const char* current_value) {
  if (gpu || current_value) return std::nullopt;
  return "1";
}

void choose_web_render_mode() {
  const bool gpu = gpu_present("/dev/dri", std::getenv("LIBGL_ALWAYS_SOFTWARE"));
  if (auto value = compositing_switch(gpu, std::getenv(kCompositingVariable))) {
    setenv(kCompositingVariable, *value, 0);
  }
}
