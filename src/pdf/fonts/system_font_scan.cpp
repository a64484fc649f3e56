/*
 * Walks folder trees and reads just enough of each font file to list its faces. FontWalk passes
 * control from folder to file to face: folder stamps and recurses, file splits a collection into
 * face offsets, and face seeks to the few tables it needs instead of loading the font. One walk
 * serves all the roots, so the set of names already taken spans them and the first face found
 * under a name is kept. A font that cannot be read adds nothing and the walk goes on.
 */
#include "pdf/fonts/system_font_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>

#include "pdf/fonts/sfnt_tables.h"

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen needs no test here.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

constexpr uint32_t kTtcfTag = sfnt_tag("ttcf");

// fread returns 0 for an item of size 0, which would look like a failure, so an empty read
// succeeds without it. Reading the whole size as one item makes a short read return 0.
bool read_exactly(FILE* file, void* into, size_t size) { return size == 0 || std::fread(into, size, 1, file) == 1; }

// For example 0xE9 takes the two-byte form: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string utf16be_to_utf8(ByteView text) {
  std::string out;
  for (size_t at = 0; at + 1 < text.size(); at += 2) {
    uint32_t unit = read_u16(text, at);
    if (unit >= 0xD800 && unit < 0xDC00 && at + 3 < text.size()) {
      const uint32_t low = read_u16(text, at + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step skips
        // the low half, which has been used.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
    }
    append_utf8(out, unit);
  }
  return out;
}

// The first name record with this id in Mac Roman (bytes as they are) or
// Windows Unicode (UTF-16BE, given as UTF-8); empty when the first such
// record does not fit or has an odd length.
std::string name_from_table(ByteView table, uint16_t name_id) {
  // The fixed header is 6 bytes, with the record count at 2 and the start of the strings at 4;
  // 12-byte records follow it.
  if (table.size() < 6) return {};
  const uint32_t count = read_u16(table, 2);
  const uint32_t strings_at = read_u16(table, 4);
  if (table.size() < strings_at) return {};
  const ByteView strings = table.subspan(strings_at);
  const ByteView records = table.subspan(6);
  if (records.size() < count * 12) return {};
  for (uint32_t i = 0; i < count; ++i) {
    const size_t record = i * 12;
    if (read_u16(records, record + 6) != name_id) continue;
    const uint16_t platform = read_u16(records, record);
    const uint16_t encoding = read_u16(records, record + 2);
    const uint32_t length = read_u16(records, record + 8);
    const uint32_t offset = read_u16(records, record + 10);
    const bool mac_roman = platform == 1 && encoding == 0;
    const bool windows_unicode = platform == 3 && encoding == 1;
    if (!mac_roman && !windows_unicode) continue;
    // Both values were read as 16 bits, so their 32-bit sum cannot overflow.
    if (strings.size() < offset + length) return {};
    const ByteView text = strings.subspan(offset, length);
    if (mac_roman) return std::string(text.begin(), text.end());
    if (text.empty() || text.size() % 2 != 0) return {};
    return utf16be_to_utf8(text);
  }
  return {};
}

// An entry is 16 bytes: tag, checksum, offset at 8 and length at 12. The search is linear, so the
// directory need not be sorted.
std::optional<std::pair<uint32_t, uint32_t>> table_location(ByteView directory, uint32_t tag) {
  for (size_t at = 0; at + 16 <= directory.size(); at += 16) {
    if (read_u32(directory, at) == tag) return std::pair{read_u32(directory, at + 8), read_u32(directory, at + 12)};
  }
  return std::nullopt;
}

// The table's bytes, when it lies inside the file and reads whole.
std::optional<std::vector<uint8_t>> read_table(FILE* file, long file_size, ByteView directory, uint32_t tag) {
  auto location = table_location(directory, tag);
  if (!location) return std::nullopt;
  const auto [offset, size] = *location;
  // The sum is made in 64 bits: in 32, offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 and
  // pass. Testing before the vector is made also keeps a false size from asking for more memory
  // than the file's length.
  if (static_cast<uint64_t>(offset) + size > static_cast<uint64_t>(file_size)) return std::nullopt;
  std::vector<uint8_t> bytes(size);
  if (std::fseek(file, offset, SEEK_SET) < 0 || !read_exactly(file, bytes.data(), size)) return std::nullopt;
  return bytes;
}

// ANSI is set for every face, so a code page value of 0 still leaves it usable. With bits 17 and
// 18 set the result is ANSI, Shift-JIS and GB: 1 + 4 + 16 = 21.
uint32_t charsets_from_code_pages(uint32_t code_pages) {
  uint32_t charsets = kSystemFontAnsi;
  if (code_pages & (1u << 17)) charsets |= kSystemFontShiftJis;
  if (code_pages & (1u << 18)) charsets |= kSystemFontGb;
  if (code_pages & (1u << 20)) charsets |= kSystemFontBig5;
  if (code_pages & ((1u << 19) | (1u << 21))) charsets |= kSystemFontKorean;
  if (code_pages & (1u << 31)) charsets |= kSystemFontSymbol;
  return charsets;
}

class FontWalk {
 public:
  explicit FontWalk(SystemFontList& list) : list_(list) {}

  void folder(const std::string& path) {
    // The stamp is taken before the folder is read, so a change made during the listing shows up
    // as a newer time at the next check. It is recorded even when the folder cannot be opened, so
    // that one created later is noticed.
    list_.folders.push_back(stamp_folder(path));
    std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
    if (!dir) return;
    while (const dirent* entry = readdir(dir.get())) {
      const std::string name = entry->d_name;
      const std::string full = path + "/" + name;
      struct stat info {};
      // PDFium stops listing a folder at the first entry it cannot stat.
      if (stat(full.c_str(), &info) < 0) return;
      // stat follows links, so a linked folder or font is treated as what it points to.
      if (S_ISDIR(info.st_mode)) {
        // These name the folder itself and its parent; following them would recurse without end.
        if (name == "." || name == "..") continue;
        folder(full);
      } else if (has_font_extension(name)) {
        file(full);
      }
    }
  }

 private:
  static bool has_font_extension(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    // Only ASCII letters are lowered, whatever the locale.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return ext == ".ttf" || ext == ".ttc" || ext == ".otf";
  }

  void file(const std::string& path) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return;
    std::fseek(file.get(), 0, SEEK_END);
    const long size = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    uint8_t header[12];
    if (!read_exactly(file.get(), header, sizeof header)) return;
    if (read_u32(header, 0) != kTtcfTag) {
      face(file.get(), path, size, 0);
      return;
    }
    // Held in 64 bits because a count of 0x40000000 times 4 would be 0 in 32 bits and pass the
    // size test.
    const uint64_t faces = read_u32(header, 8);
    if (faces * 4 > static_cast<uint64_t>(size)) return;  // the offsets could not be read
    std::vector<uint8_t> offsets(faces * 4);
    // The offsets follow the 12-byte header, where the file already stands. They are all read
    // before the loop because face moves the file position.
    if (!read_exactly(file.get(), offsets.data(), offsets.size())) return;
    for (size_t i = 0; i < faces; ++i) face(file.get(), path, size, read_u32(offsets, i * 4));
  }

  // The offset finds only the face's header and directory. The table offsets in that directory
  // count from the start of the file, in a collection too.
  void face(FILE* file, const std::string& path, long file_size, uint32_t offset) {
    uint8_t header[12];
    if (std::fseek(file, offset, SEEK_SET) < 0 || !read_exactly(file, header, sizeof header)) return;
    const size_t table_count = read_u16(header, 4);
    if (table_count == 0) return;
    std::vector<uint8_t> directory(table_count * 16);
    if (!read_exactly(file, directory.data(), directory.size())) return;
    auto names = read_table(file, file_size, directory, sfnt_tag("name"));
    if (!names) return;
    // Name 1 is the family and name 2 the style.
    std::string name = name_from_table(*names, 1);
    if (name.empty()) return;
    const std::string style = name_from_table(*names, 2);
    if (style != "Regular") name += " " + style;
    // A name already taken drops this face, before its OS/2 table is read.
    if (!names_.insert(name).second) return;

    SystemFontFace face{path, name, offset, static_cast<uint32_t>(file_size)};
    uint32_t code_pages = 0;
    // The two code page words lie at 78 and 82 and end at 86; only the first is used. A missing or
    // shorter table leaves 0, hence ANSI alone.
    if (auto os2 = read_table(file, file_size, directory, sfnt_tag("OS/2")); os2 && os2->size() >= 86) {
      code_pages = read_u32(*os2, 78);
    }
    face.charsets = charsets_from_code_pages(code_pages);
    // The style bits come from words in the names, not from flag fields in the font.
    if (style.find("Bold") != std::string::npos) face.styles |= kSystemFontBold;
    if (style.find("Italic") != std::string::npos || style.find("Oblique") != std::string::npos) {
      face.styles |= kSystemFontItalic;
    }
    if (name.find("Serif") != std::string::npos) face.styles |= kSystemFontSerif;
    list_.faces.push_back(std::move(face));
  }

  SystemFontList& list_;
  std::set<std::string> names_;
};

}  // namespace

// The order counts: when two folders hold a face of the same name, the earlier folder's is listed.
std::vector<std::string> pdfium_font_folders() {
  return {"/usr/share/fonts", "/usr/share/X11/fonts/Type1", "/usr/share/X11/fonts/TTF", "/usr/local/share/fonts"};
}

FolderStamp stamp_folder(const std::string& path) {
  struct stat info {};
  // A missing folder gets zero times, so two stamps of the same missing path compare equal.
  if (stat(path.c_str(), &info) < 0) return {path, false, 0, 0};
  return {path, true, static_cast<int64_t>(info.st_mtim.tv_sec), static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

SystemFontList scan_system_fonts(const std::vector<std::string>& roots) {
  SystemFontList list;
  list.roots = roots;
  FontWalk walk(list);
  for (const auto& root : roots) walk.folder(root);
  return list;
}
