/*
 * Keeps signature images as files named after their ids, with the index as the list of what
 * exists. Input is checked before the lock is taken; under the lock, add and remove read the
 * index, change a copy of its entries, write it through replace_index and answer with a fresh
 * listing. The order of file and index writes matters, because a failure can fall between them.
 */
#include "pdf/annotate/signatures/signature_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "files/pdf_file.h"
#include "lib/base64.h"
#include "pdf/annotate/image/image_bytes.h"
#include "pdf/images/loaded_image.h"

namespace fs = std::filesystem;

namespace {

uint64_t now_millis() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A clock set before 1970 gives a negative count, which the cast would turn into a huge time.
  return millis < 0 ? 0 : static_cast<uint64_t>(millis);
}

fs::path image_path(const fs::path& folder, std::string_view id) { return folder / (std::string(id) + ".png"); }

bool path_exists(const fs::path& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0;
}

std::string id_for(uint64_t created_at) { return "s" + std::to_string(created_at); }

// Two adds in one millisecond must not share an id (the second image would
// replace the first): the time moves on to the first free id.
uint64_t unused_creation_time(const fs::path& folder, const std::vector<SignatureEntry>& entries, uint64_t now) {
  auto taken = [&](uint64_t time) {
    const std::string id = id_for(time);
    // The folder is checked as well as the entries, because an unreadable index yields no entries
    // while its images are still there. With s1000 taken and s1001 free, a time of 1000 becomes
    // 1001.
    return path_exists(image_path(folder, id)) ||
           std::ranges::any_of(entries, [&](const SignatureEntry& entry) { return entry.id == id; });
  };
  while (taken(now)) ++now;
  return now;
}

CommandError invalid_signature() { return command_error("INVALID_SIGNATURE"); }

}  // namespace

bool is_valid_signature_id(std::string_view id) {
  if (id.empty() || id.size() > 40) return false;
  // Without "/" and "." an id cannot lead out of the store folder.
  return std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

Json write_signature_json(const std::vector<SignatureInfo>& list) {
  Json out = Json::array();
  for (const SignatureInfo& info : list) {
    out.push_back({{"id", info.entry.id},
                   {"kind", info.entry.kind},
                   {"width", info.entry.width},
                   {"height", info.entry.height},
                   {"createdAt", info.entry.created_at},
                   {"dataUrl", info.data_url}});
  }
  return out;
}

std::vector<SignatureInfo> SignatureStore::list() {
  std::lock_guard lock(mutex_);
  return list_locked();
}

// The caller holds mutex_. add and remove call this under their own lock, where list() would lock
// the same non-recursive mutex again.
std::vector<SignatureInfo> SignatureStore::list_locked() {
  std::vector<SignatureInfo> list;
  for (SignatureEntry& entry : read_signature_index(folder_).entries) {
    if (!is_valid_signature_id(entry.id)) continue;
    auto bytes = read_image_file(image_path(folder_, entry.id), kMaxSignaturePngBytes);
    if (!bytes) continue;
    std::string data_url = "data:image/png;base64," + encode_base64(*bytes);
    list.push_back({std::move(entry), std::move(data_url)});
  }
  return list;
}

Status SignatureStore::replace_index(const SignatureIndex& read, const std::vector<SignatureEntry>& entries,
                                     uint64_t now) {
  // A failed rename returns here, before the unreadable index could be overwritten.
  if (read.unreadable) {
    if (auto aside = set_aside_signature_index(folder_, now); !aside) return aside;
  }
  return write_signature_index(folder_, entries);
}

Result<std::vector<SignatureInfo>> SignatureStore::add(std::string_view kind, std::string_view png) {
  if (kind != "signature" && kind != "initials") return fail(invalid_signature());
  auto bytes = decode_base64_strict(base64_payload(png));
  if (!bytes) return fail(invalid_signature());
  // The minimum of 4 bytes also keeps the signature comparison below within the data.
  if (bytes->size() < kMinSignaturePngBytes || bytes->size() > kMaxSignaturePngBytes) return fail(invalid_signature());
  static constexpr uint8_t kPngSignature[] = {0x89, 0x50, 0x4E, 0x47};
  // read_image_bytes accepts JPEG too, so the PNG signature is required here.
  if (!std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes->begin())) return fail(invalid_signature());
  auto size = read_image_bytes(*bytes);
  if (!size) return fail(std::move(size.error()));

  std::lock_guard lock(mutex_);
  SignatureIndex index = read_signature_index(folder_);
  const uint64_t now = now_millis();
  const uint64_t created_at = unused_creation_time(folder_, index.entries, now);
  const std::string id = id_for(created_at);

  if (auto created = create_signature_folder(folder_); !created) return fail(std::move(created.error()));
  // The image goes first, so that the index does not list an id before its file exists. If the
  // index write fails, the image stays behind unlisted and unused_creation_time passes over its
  // id.
  if (auto written = write_private_file_atomic(image_path(folder_, id), *bytes); !written) {
    return fail(std::move(written.error()));
  }

  std::vector<SignatureEntry> entries = index.entries;
  entries.insert(entries.begin(), SignatureEntry{id, std::string(kind), size->width, size->height, created_at});
  // The new entry is at the front, so entries leave from the back: 25 lose one, and a longer index
  // is cut down to 24 as well.
  while (entries.size() > kMaxSignatures) {
    // An id from a damaged or altered index may name no file of ours.
    if (is_valid_signature_id(entries.back().id)) ::unlink(image_path(folder_, entries.back().id).c_str());
    entries.pop_back();
  }
  if (auto written = replace_index(index, entries, now); !written) return fail(std::move(written.error()));
  return list_locked();
}

Result<std::vector<SignatureInfo>> SignatureStore::remove(std::string_view id) {
  if (!is_valid_signature_id(id)) return fail(invalid_signature());
  std::lock_guard lock(mutex_);
  SignatureIndex index = read_signature_index(folder_);
  std::vector<SignatureEntry> entries = index.entries;
  std::erase_if(entries, [&](const SignatureEntry& entry) { return entry.id == id; });
  // The image is deleted after the index is written, so a failed write leaves it in place.
  if (auto written = replace_index(index, entries, now_millis()); !written) return fail(std::move(written.error()));
  ::unlink(image_path(folder_, id).c_str());
  return list_locked();
}
