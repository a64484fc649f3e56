#pragma once
// The program's version and the texts kept beside the PDFium library
// ("VERSION", "LICENSE", "THIRD_PARTY_NOTICES") that the settings show.
// Nothing here fails: what cannot be read is left out.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.h"

// folder / name read whole; none when missing, unreadable or not UTF-8.
std::optional<std::string> read_resource_text(const std::filesystem::path& folder, std::string_view name);

// {"version", "pdfium", "dataDir"}: the program's version; the "VERSION"
// text of pdfium_dir with white space collapsed to single blanks (null
// without a folder or a readable file); the application data folder, or ""
// when it cannot be resolved.
Json app_info_json(const std::optional<std::filesystem::path>& pdfium_dir);

// "LICENSE" and then "THIRD_PARTY_NOTICES" of pdfium_dir, those that could
// be read, joined by a blank line ("\n\n"); "" when none could.
std::string app_licenses_text(const std::optional<std::filesystem::path>& pdfium_dir);
