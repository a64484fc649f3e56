/*
 * Turns the index file into entries and back, and keeps a damaged one from being lost. Reading
 * goes from the raw text through strict parsing and checks on each entry, and tells a missing file
 * apart from one that is there but unusable. Writing creates the folder, serializes the list and
 * replaces the file atomically. When a read reported unreadable, set_aside_signature_index has to
 * run before write_signature_index, which would otherwise replace the old file.
 */
#include "pdf/annotate/signatures/signature_index.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "files/pdf_file.h"
#include "lib/json.h"

namespace fs = std::filesystem;

namespace {

bool read_entry(const Json& object, SignatureEntry& entry) {
  if (!object.is_object()) return false;
  // Presence is tracked apart from the values, since 0 and an empty string are accepted and look
  // the same as an untouched field.
  bool has_id = false, has_kind = false, has_width = false, has_height = false, has_created = false;
  for (const auto& [key, value] : object.items()) {
    if (key == "id" || key == "kind") {
      if (!value.is_string()) return false;
      (key == "id" ? entry.id : entry.kind) = value.get<std::string>();
      (key == "id" ? has_id : has_kind) = true;
    } else if (key == "width" || key == "height") {
      // The range is tested before the cast: 4294967296 would otherwise wrap to 0.
      if (!value.is_number_unsigned() || value.get<uint64_t>() > UINT32_MAX) return false;
      (key == "width" ? entry.width : entry.height) = static_cast<uint32_t>(value.get<uint64_t>());
      (key == "width" ? has_width : has_height) = true;
    } else if (key == "createdAt") {
      if (!value.is_number_unsigned()) return false;
      entry.created_at = value.get<uint64_t>();
      has_created = true;
    }
  }
  return has_id && has_kind && has_width && has_height && has_created;
}

std::optional<std::string> read_whole_file(const fs::path& path, bool& present) {
  present = false;
  struct stat info{};
  // lstat does not follow links, so a dangling link counts as present, and its failed open then
  // marks the index unreadable.
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  present = true;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace

std::optional<std::vector<SignatureEntry>> parse_signature_index(std::string_view text) {
  auto parsed = parse_json_strict(text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<SignatureEntry> entries;
  entries.reserve(parsed->size());
  for (const Json& object : *parsed) {
    SignatureEntry entry;
    if (!read_entry(object, entry)) return std::nullopt;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string serialize_signature_index(const std::vector<SignatureEntry>& entries) {
  Json list = Json::array();
  for (const SignatureEntry& entry : entries) {
    list.push_back({{"id", entry.id},
                    {"kind", entry.kind},
                    {"width", entry.width},
                    {"height", entry.height},
                    {"createdAt", entry.created_at}});
  }
  return list.dump(2);
}

SignatureIndex read_signature_index(const fs::path& folder) {
  bool present = false;
  auto text = read_whole_file(folder / kSignatureIndexName, present);
  // present decides the meaning here: false is a store without an index, true an index that must
  // be kept.
  if (!text) return {{}, present};
  auto entries = parse_signature_index(*text);
  if (!entries) return {{}, true};
  return {std::move(*entries), false};
}

Status create_signature_folder(const fs::path& folder) {
  std::error_code error;
  if (folder.has_parent_path()) {
    fs::create_directories(folder.parent_path(), error);
    if (error) return fail(error_from_io("SAVE_FAILED", error));
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(error_from_io("SAVE_FAILED", errno));
  // mkdir also gives EEXIST for a plain file of that name, so the kind is checked here.
  if (!fs::is_directory(folder, error)) return fail(error_from_io("SAVE_FAILED", ENOTDIR));
  return {};
}

Status write_signature_index(const fs::path& folder, const std::vector<SignatureEntry>& entries) {
  if (auto created = create_signature_folder(folder); !created) return created;
  std::string text;
  try {
    // dump throws on a string that is not valid UTF-8; the old index is still untouched at that
    // point.
    text = serialize_signature_index(entries);
  } catch (const std::exception& error) {
    return fail(error_with_message("SAVE_FAILED", error.what()));
  }
  return write_private_file_atomic(folder / kSignatureIndexName,
                                   {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

Status set_aside_signature_index(const fs::path& folder, uint64_t now_millis) {
  const fs::path index = folder / kSignatureIndexName;
  for (uint64_t attempt = 0;; ++attempt) {
    std::string name = std::string(kSignatureIndexName) + ".unreadable-" + std::to_string(now_millis);
    if (attempt > 0) name += "-" + std::to_string(attempt);
    const fs::path aside = folder / name;
    struct stat info{};
    // rename silently replaces an existing file, so taken names are skipped: with now_millis 1000
    // the tries are index.json.unreadable-1000, then index.json.unreadable-1000-1.
    if (::lstat(aside.c_str(), &info) == 0) continue;
    if (std::rename(index.c_str(), aside.c_str()) != 0) return fail(error_from_io("SAVE_FAILED", errno));
    return {};
  }
}
