#pragma once
// The update check and what the three update commands share: fetching the
// manifest, deciding whether an update is due, and finding a verified
// download of a version.

#include <filesystem>
#include <optional>
#include <string_view>

#include "lib/json.h"
#include "updater/manifest.h"
#include "updater/update_environment.h"
#include "updater/updater_state.h"

// GET of the manifest location (20 seconds in all). Failures:
// "UPDATE_CHECK_FAILED: <client text>", "UPDATE_CHECK_FAILED: manifest HTTP
// 404 Not Found", or the client's text alone when it cannot be set up.
UpdateResult<Manifest> fetch_manifest(UpdateEnvironment& environment);

// The manifest of the last successful check, else one fetched now (not
// stored), when its release is newer than the running one; otherwise
// "UPDATE_NOT_AVAILABLE: Already on the latest version" or the fetch's text.
UpdateResult<Manifest> require_update(UpdaterState& state, UpdateEnvironment& environment);

// The recorded verified download of exactly this version while its file
// still exists (links followed).
std::optional<std::filesystem::path> downloaded_update(const UpdaterState& state, std::string_view version);

// "update_check": fetches the manifest, remembers it and answers the
// UpdateInfo {current, latest, available, automatic, ready}. A failure
// leaves the state as it was.
UpdateResult<Json> update_check(UpdaterState& state, UpdateEnvironment& environment);
