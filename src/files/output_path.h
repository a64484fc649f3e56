#pragma once
// Output paths of files the program writes for the user.

#include <filesystem>
#include <string>
#include <string_view>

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
