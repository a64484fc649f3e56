#pragma once
// Output paths of files the program writes for the user.

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/command_error.h"

// Every command that writes a file the user names checks the path with this
// first. A path that names no file is refused with "EMPTY_PATH", its message
// saying why: an empty path, one whose file name is empty (it ends in "/") or
// blank, and one ending in "." or "..", which name folders. Each would
// otherwise become a hidden file such as ".txt" in the working folder or
// "folder/.md", or a file named " .pdf". A relative path is taken against the
// working folder, as the system does.
Status require_output_path(std::string_view path);

// The same for a folder the user names to write into: only an empty path is
// refused ("EMPTY_PATH").
Status require_output_folder(std::string_view path);

// The path unchanged when its file name's extension (after the last dot)
// equals wanted with ASCII letters compared without case ("jpeg" also counts
// when "jpg" is wanted); otherwise the path with "." and wanted appended,
// never replacing an extension it has (notes.pdf for "txt" is notes.pdf.txt).
std::filesystem::path ensure_extension(const std::filesystem::path& path, std::string_view wanted);

// The path as text for the interface: its bytes read as UTF-8, every invalid
// sequence replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The extension of the file name (after its last dot, a leading dot not
// counting) in ASCII lower case; empty when there is none.
std::string lower_extension(const std::filesystem::path& path);
