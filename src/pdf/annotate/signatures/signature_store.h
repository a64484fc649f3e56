#pragma once
// The user's saved signatures and initials: PNG images in the folder
// "signatures" of the application data folder, with their index. The store
// keeps nothing in memory between calls; every answer is a fresh read.

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/annotate/signatures/signature_index.h"

inline constexpr const char* kSignatureFolderName = "signatures";
inline constexpr size_t kMaxSignatures = 24;
inline constexpr size_t kMinSignaturePngBytes = 4;
inline constexpr size_t kMaxSignaturePngBytes = 4'194'304;

// 1 to 40 ASCII letters, digits and "-": what may name a file in the store.
bool is_valid_signature_id(std::string_view id);

struct SignatureInfo {
  SignatureEntry entry;
  std::string data_url;  // "data:image/png;base64,..." of the file as stored
};

// [{"id", "kind", "width", "height", "createdAt", "dataUrl"}, ...]
Json write_signature_json(const std::vector<SignatureInfo>& list);

class SignatureStore {
 public:
  explicit SignatureStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& folder() const { return folder_; }

  // Entries in index order whose id is valid and whose image reads. Creates
  // nothing.
  std::vector<SignatureInfo> list();

  // kind "signature" or "initials"; png a data URL or bare Base64 of a PNG of
  // 4 bytes to 4 MiB. The new entry comes first; beyond 24 entries the oldest
  // leave with their images. "INVALID_SIGNATURE", the image header's errors
  // ("IMAGE_INVALID"), "SAVE_FAILED".
  Result<std::vector<SignatureInfo>> add(std::string_view kind, std::string_view png);

  // Takes every entry with this id out of the index (writing it also when
  // none had it), then deletes its image. "INVALID_SIGNATURE", "SAVE_FAILED".
  Result<std::vector<SignatureInfo>> remove(std::string_view id);

 private:
  std::vector<SignatureInfo> list_locked();
  // Writes the index, keeping an unreadable one aside first.
  Status replace_index(const SignatureIndex& read, const std::vector<SignatureEntry>& entries, uint64_t now);

  std::filesystem::path folder_;
  // Store operations read, change and write the index as one step.
  std::mutex mutex_;
};
