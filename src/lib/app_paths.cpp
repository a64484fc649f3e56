/*
 * Derives the per-user data and cache folder paths from environment variables, without creating or
 * checking anything on disk.
 */
#include "lib/app_paths.h"

#include <cstdlib>

namespace {

Result<std::filesystem::path> xdg_dir(const char* variable, const char* home_fallback) {
  const char* value = std::getenv(variable);
  // An unset, empty or relative value falls through to the next choice, so a returned path starts
  // at the root.
  if (value && value[0] == '/') return std::filesystem::path(value) / kAppIdentifier;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::filesystem::path(home) / home_fallback / kAppIdentifier;
  return fail(error_from_framework("DATA_DIR_UNAVAILABLE",
                                   std::string("neither ") + variable + " nor HOME names a folder"));
}

}  // namespace

Result<std::filesystem::path> app_data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }
Result<std::filesystem::path> app_cache_dir() { return xdg_dir("XDG_CACHE_HOME", ".cache"); }
