#pragma once
// The application's identity and its per-user folders (XDG base directories
// stand in for the platform's application data and cache folders).

#include <filesystem>

#include "lib/command_error.h"

inline constexpr const char* kAppName = "Quorvane PDF";
inline constexpr const char* kAppVersion = "0.1.1";
// Reverse-domain identifier; also the name of the data and cache folders.
inline constexpr const char* kAppIdentifier = "app.quorvane.pdf";

// $XDG_DATA_HOME/<identifier>, else ~/.local/share/<identifier>. Resolved,
// not created. "DATA_DIR_UNAVAILABLE" when neither variable gives a folder.
Result<std::filesystem::path> app_data_dir();
// $XDG_CACHE_HOME/<identifier>, else ~/.cache/<identifier>.
Result<std::filesystem::path> app_cache_dir();
