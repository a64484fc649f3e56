#pragma once
// The installation of a verified release archive in place of the running
// application bundle, and the relaunch.
//
// The bundle is the nearest folder, from the running executable upwards,
// whose extension is "app". The archive (a tar.gz) holds one such folder at
// its top. It is extracted with `tar` into a folder beside it. The running
// bundle counts as this program's installation only when the new bundle
// holds a file at the running program's path inside the bundle; otherwise
// nothing beside the bundle is touched and the install fails. The new
// bundle is copied with `cp -a` beside the running one as ".<name>.update",
// its program checked to be executable there, and two renames swap them
// (".<name>.old" is put back when the second fails). On success the
// executable is started again at its own path through
// `sh -c 'sleep 1; exec "$0"'`, detached, and the application ends with 0.

#include <filesystem>
#include <optional>
#include <vector>

#include "updater/update_check.h"

// The first entry whose extension is exactly "app", in the order given.
std::optional<std::filesystem::path> find_app_bundle(const std::vector<std::filesystem::path>& entries);

// The nearest of path and its ancestors whose extension is exactly "app".
std::optional<std::filesystem::path> enclosing_app_bundle(const std::filesystem::path& path);

// The shell command text of the relaunch; the executable is its "$0".
inline constexpr const char* kRelaunchScript = "sleep 1; exec \"$0\"";

// "update_install": answers null after the relaunch was started and the end
// of the application requested, or fails with an error text. Refuses while
// another installation or a download runs.
UpdateResult<Json> update_install(UpdaterState& state, UpdateEnvironment& environment);
