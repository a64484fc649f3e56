#pragma once
// The signature store's index: "index.json" in the store folder, a JSON
// array of entries, newest first.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_error.h"

inline constexpr const char* kSignatureIndexName = "index.json";

struct SignatureEntry {
  std::string id;
  std::string kind;
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t created_at = 0;  // milliseconds since 1970
};

struct SignatureIndex {
  std::vector<SignatureEntry> entries;
  // The index file is there but could not be read or parsed: the store reads
  // as empty, and the file must be kept aside before a new one is written.
  bool unreadable = false;
};

// Entries from text: an array of objects, each with "id" and "kind" as
// strings, "width" and "height" as unsigned 32-bit integers and "createdAt"
// as an unsigned 64-bit integer, in any order; other keys are skipped; a
// repeated key, a missing or mistyped one, or anything after the array is a
// failure, and one bad entry makes the whole index unreadable.
std::optional<std::vector<SignatureEntry>> parse_signature_index(std::string_view text);

// The file's layout: pretty-printed with two-blank indents, keys in the order
// id, kind, width, height, createdAt, no line break after the closing "]";
// an empty list is "[]".
std::string serialize_signature_index(const std::vector<SignatureEntry>& entries);

// Never fails: a missing file is an empty store; a file that is there but
// does not read or parse is an empty store marked unreadable.
SignatureIndex read_signature_index(const std::filesystem::path& folder);

// Creates the folder (private to the user) and replaces the index with the
// entries. "SAVE_FAILED" with the system's text.
Status write_signature_index(const std::filesystem::path& folder, const std::vector<SignatureEntry>& entries);

// Creates the store folder and its missing parents; the store folder itself
// is made readable by the user only. "SAVE_FAILED" with the system's text.
Status create_signature_folder(const std::filesystem::path& folder);

// Renames an unreadable index to "index.json.unreadable-<millis>" (a fresh
// name), so that the entries it may still hold are not overwritten.
Status set_aside_signature_index(const std::filesystem::path& folder, uint64_t now_millis);
