#pragma once
// The download of a release archive into the updates folder of the cache
// folder, with "update-progress" events and proof against the manifest's
// size and SHA-512 digest.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "updater/update_check.h"

inline constexpr uint64_t kProgressStepBytes = 262'144;

// The archive's file name: the "url" cut at its first "?" or "#", then the
// text after its last "/"; "Bad update URL" when that is empty, "." or ".."
// or holds a "\\" or a ":".
UpdateResult<std::string> update_file_name(std::string_view url);

// Empties the updates folder, fetches the archive to a hidden temporary name
// while digesting it, and moves it to its own name only once its size and
// digest match; any failure leaves no file behind. Answers the archive's
// path; records nothing in the state.
UpdateResult<std::filesystem::path> download_update(const Manifest& manifest, UpdateEnvironment& environment);

// "update_download": answers null once a verified download of the due
// release is on disk (fetching it when needed) and records it. Refuses while
// another download or an installation runs.
UpdateResult<Json> update_download(UpdaterState& state, UpdateEnvironment& environment);

// The updates folder inside the cache folder.
std::filesystem::path updates_dir(const std::filesystem::path& cache_dir);
