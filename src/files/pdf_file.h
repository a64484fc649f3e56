#pragma once
// Reading PDF files the user names, and writing every file the program saves.

#include <filesystem>
#include <span>
#include <string_view>

#include "lib/bytes.h"
#include "lib/command_error.h"

inline constexpr uint64_t kMaxPdfFileBytes = 2'147'483'648ULL;  // 2 GiB, included

// True when the last path component has an extension equal to "pdf" in any
// letter case. A component that starts with its only dot (".pdf") has none.
bool is_pdf_path(std::string_view path);

// True when the path (links followed) names a regular file. A path holding a
// zero byte names nothing: the system would read only the part before it.
bool names_regular_file(const std::filesystem::path& path);

// The whole file: "NOT_A_PDF" for a name that is not a PDF path,
// "FILE_NOT_FOUND" when the path (links followed) is missing, holds a zero
// byte or is not a regular file (also when it was swapped for something else
// before the open), "FILE_TOO_LARGE" over 2 GiB, "READ_FAILED" with the
// system's text.
Result<SharedBytes> read_pdf_file(const std::filesystem::path& path);

// Writes bytes to a hidden temporary file in the target's folder (created
// exclusively), syncs it to disk, then renames it over the target, so a
// reader sees the old file or the complete new one. A target that is a
// symbolic link keeps the link: the file it leads to is the one replaced, in
// that file's folder. A path with a zero byte is refused. An existing target's
// permission bits (and owner, where the process may set it) carry over to the
// new file. On failure the temporary file is removed, the target is left as
// it was, and the error is "SAVE_FAILED" with the system's text.
Status write_file_atomic(const std::filesystem::path& target, std::span<const uint8_t> bytes);

// Removes the temporary files that atomic writes of target left in its
// folder when their process ended mid-write (killed, or the machine went
// down): every regular file named exactly "." + target's file name + "." +
// process id + "-" + digits + ".tmp" whose process no longer runs. Files of
// a process that still runs (this one included), of other targets, and
// anything else are left alone; a target that is a symbolic link is looked
// at where write_file_atomic writes, beside the file the link leads to.
// Best effort: nothing is reported, and a file that cannot be removed stays.
void remove_leftover_temporaries(const std::filesystem::path& target);

// write_file_atomic for personal data the program keeps for the user alone:
// the new file is readable and writable by its owner only (0600), whatever
// the file it replaces allowed. A link at the target is replaced, not followed.
Status write_private_file_atomic(const std::filesystem::path& target, std::span<const uint8_t> bytes);

// write_file_atomic for a file that must not exist yet: the final rename
// refuses to replace anything, so a file created at the target by anyone in
// the meantime survives. "FILE_EXISTS" when the target exists (nothing is
// left behind), otherwise as write_file_atomic.
Status write_new_file_atomic(const std::filesystem::path& target, std::span<const uint8_t> bytes);
