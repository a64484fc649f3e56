/*
 * Reads short text files whole and builds the application information and licence answers from
 * them. A failed read is an empty optional, which the builders turn into null or a skipped part,
 * so callers need no error path.
 */
#include "app/app_info.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "lib/app_paths.h"
#include "lib/unicode_text.h"

namespace fs = std::filesystem;

std::optional<std::string> read_resource_text(const fs::path& folder, std::string_view name) {
  const fs::path path = folder / name;
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;  // a folder reads as nothing
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Invalid UTF-8 is refused because the text goes into JSON, which cannot carry it.
  if (file.bad() || !is_valid_utf8(text)) return std::nullopt;
  return text;
}

Json app_info_json(const std::optional<fs::path>& pdfium_dir) {
  Json pdfium = nullptr;
  if (pdfium_dir) {
    if (auto version = read_resource_text(*pdfium_dir, "VERSION")) pdfium = collapse_white_space(*version);
  }
  auto data_dir = app_data_dir();
  return {{"version", kAppVersion},
          {"pdfium", std::move(pdfium)},
          {"dataDir", data_dir ? lossy_utf8(data_dir->native()) : std::string()}};
}

std::string app_licenses_text(const std::optional<fs::path>& pdfium_dir) {
  if (!pdfium_dir) return {};
  std::string joined;
  bool first = true;
  for (const char* name : {"LICENSE", "THIRD_PARTY_NOTICES"}) {
    auto text = read_resource_text(*pdfium_dir, name);
    if (!text) continue;
    // Tests the flag and not joined: an empty "LICENSE" was still read, so notices "B" then give
    // "\n\nB".
    if (!first) joined += "\n\n";
    joined += *text;
    first = false;
  }
  return joined;
}
