/*
 * Turns a font list into bytes and back, and decides at start-up whether stored bytes may stand in
 * for a walk of the font folders. load_system_font_list reads and decodes the file and accepts the
 * result only if its roots equal the requested ones and each folder still carries its recorded
 * stamp; otherwise it scans again and may store the fresh list. Encoding and decoding must handle
 * the same fields in the same order, since the bytes carry no field names. The checksum is
 * verified before a field is parsed.
 */
#include "pdf/fonts/system_font_cache.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>

#include "files/pdf_file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "QVFONTS\n";
// Raise when the file's layout or the meaning of a stored value changes.
constexpr uint32_t kFormatVersion = 1;

// 64-bit FNV-1a, with the multiplication wrapping modulo 2^64. Bytes are taken as unsigned char so
// that values from 0x80 up are not sign-extended before the xor.
uint64_t fnv1a(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

class Writer {
 public:
  void u32(uint32_t value) { put(value); }
  void i64(int64_t value) { put(value); }
  void text(const std::string& value) {
    u32(static_cast<uint32_t>(value.size()));
    out_ += value;
  }
  std::string take() { return std::move(out_); }
  std::string& out() { return out_; }

 private:
  // Numbers are copied in the machine's own byte order, so a stored file can only be read back
  // where that order is the same.
  template <class T>
  void put(T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out_.append(bytes, sizeof(T));
  }
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool u32(uint32_t& value) { return get(value); }
  bool i64(int64_t& value) { return get(value); }
  // The size is compared with the bytes left rather than added to at_, so a huge stored size
  // cannot wrap around the test. After a failure the reader may already stand past the size field,
  // so callers give up on the whole input.
  bool text(std::string& value) {
    uint32_t size = 0;
    if (!u32(size) || size > in_.size() - at_) return false;
    value.assign(in_.substr(at_, size));
    at_ += size;
    return true;
  }
  // A count of items each at least min_size bytes long, so a damaged count
  // cannot ask for more than the file holds.
  bool count(uint32_t& value, size_t min_size) { return u32(value) && value <= (in_.size() - at_) / min_size; }
  bool at_end() const { return at_ == in_.size(); }

 private:
  template <class T>
  bool get(T& value) {
    // at_ never passes in_.size(), so the subtraction cannot wrap. The copy goes through memcpy
    // because the bytes need not be aligned for T.
    if (in_.size() - at_ < sizeof(T)) return false;
    std::memcpy(&value, in_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  std::string_view in_;
  size_t at_ = 0;
};

std::optional<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// A folder changed moments before its walk may change again within the same
// tick of the file system's clock, keeping its time: such a list is used but
// not stored, and the next start walks the folders again.
bool settled(const SystemFontList& list) {
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (const auto& folder : list.folders) {
    // With now at 100, a folder stamped 98 or later is unsettled and one stamped 97 is settled; a
    // time in the future is unsettled too. A missing folder has no time to judge.
    if (folder.exists && folder.seconds >= now - 2) return false;
  }
  return true;
}

}  // namespace

std::string encode_font_list(const SystemFontList& list) {
  Writer writer;
  writer.out() += kMagic;
  writer.u32(kFormatVersion);
  writer.u32(static_cast<uint32_t>(list.roots.size()));
  for (const auto& root : list.roots) writer.text(root);
  writer.u32(static_cast<uint32_t>(list.folders.size()));
  for (const auto& folder : list.folders) {
    writer.text(folder.path);
    writer.u32(folder.exists ? 1 : 0);
    writer.i64(folder.seconds);
    writer.i64(folder.nanoseconds);
  }
  writer.u32(static_cast<uint32_t>(list.faces.size()));
  for (const auto& face : list.faces) {
    writer.text(face.path);
    writer.text(face.name);
    writer.u32(face.offset);
    writer.u32(face.file_size);
    writer.u32(face.styles);
    writer.u32(face.charsets);
  }
  std::string bytes = writer.take();
  Writer sum;
  sum.i64(static_cast<int64_t>(fnv1a(bytes)));
  return bytes + sum.take();
}

std::optional<SystemFontList> decode_font_list(std::string_view bytes) {
  constexpr size_t kSumSize = sizeof(int64_t);
  // The size test comes first so that cutting off the checksum below cannot wrap: the magic and
  // the sum take 8 bytes each, 16 together.
  if (bytes.size() < kMagic.size() + kSumSize || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  const std::string_view body = bytes.substr(0, bytes.size() - kSumSize);
  int64_t stored_sum = 0;
  Reader sum_reader(bytes.substr(body.size()));
  if (!sum_reader.i64(stored_sum) || static_cast<uint64_t>(stored_sum) != fnv1a(body)) return std::nullopt;

  Reader in(body.substr(kMagic.size()));
  uint32_t version = 0;
  if (!in.u32(version) || version != kFormatVersion) return std::nullopt;
  SystemFontList list;
  uint32_t count = 0;
  if (!in.count(count, 4)) return std::nullopt;
  list.roots.resize(count);
  for (auto& root : list.roots) {
    if (!in.text(root)) return std::nullopt;
  }
  // The smallest folder entry is an empty path (4), the exists flag (4) and two 64-bit times (16):
  // 24 bytes.
  if (!in.count(count, 24)) return std::nullopt;
  list.folders.resize(count);
  for (auto& folder : list.folders) {
    uint32_t exists = 0;
    if (!in.text(folder.path) || !in.u32(exists) || !in.i64(folder.seconds) || !in.i64(folder.nanoseconds)) {
      return std::nullopt;
    }
    folder.exists = exists != 0;
  }
  // Two empty strings and four 32-bit numbers also make 24 bytes.
  if (!in.count(count, 24)) return std::nullopt;
  list.faces.resize(count);
  for (auto& face : list.faces) {
    if (!in.text(face.path) || !in.text(face.name) || !in.u32(face.offset) || !in.u32(face.file_size) ||
        !in.u32(face.styles) || !in.u32(face.charsets)) {
      return std::nullopt;
    }
  }
  if (!in.at_end()) return std::nullopt;
  return list;
}

bool font_folders_unchanged(const SystemFontList& list) {
  for (const auto& folder : list.folders) {
    // Whole stamps are compared, so a folder that has appeared or vanished since counts as
    // changed, while one missing both then and now does not.
    if (stamp_folder(folder.path) != folder) return false;
  }
  return true;
}

LoadedFontList load_system_font_list(const std::vector<std::string>& roots, const std::optional<fs::path>& cache_file) {
  if (cache_file) {
    if (auto bytes = read_whole_file(*cache_file)) {
      // The order of the roots matters as well as their names, because it decides which of two
      // equally named faces was kept. The folders are only looked at once the roots agree.
      if (auto stored = decode_font_list(*bytes); stored && stored->roots == roots && font_folders_unchanged(*stored)) {
        return {std::move(*stored), false};
      }
    }
  }
  LoadedFontList loaded{scan_system_fonts(roots), true};
  if (cache_file && settled(loaded.list)) {
    std::error_code ignored;
    fs::create_directories(cache_file->parent_path(), ignored);
    const std::string bytes = encode_font_list(loaded.list);
    (void)write_file_atomic(*cache_file, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
  return loaded;
}
