#include "pdf/engine/system_font_info.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "lib/app_paths.h"
#include "pdf/fonts/sfnt_tables.h"
#include "pdf/fonts/system_font_cache.h"
#include "pdf/fonts/system_font_match.h"

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

constexpr unsigned int kWholeFont = 0;
constexpr unsigned int kCollection = sfnt_tag("ttcf");

// The charsets PDFium is told of for a face, in the order its own source
// tells them.
constexpr std::pair<uint32_t, int> kAnnouncedCharsets[] = {
    {kSystemFontShiftJis, kCharsetShiftJis}, {kSystemFontGb, kCharsetGb2312},     {kSystemFontBig5, kCharsetBig5},
    {kSystemFontKorean, kCharsetHangul},     {kSystemFontSymbol, kCharsetSymbol}, {kSystemFontAnsi, kCharsetAnsi},
};

struct CachedFontInfo : FPDF_SYSFONTINFO {
  const PdfiumApi* api = nullptr;
  SystemFontSource source;
  // Filled by the first EnumFonts; until then no font is found, as with
  // PDFium's own source.
  std::optional<SystemFontIndex> index;
};

CachedFontInfo& self(FPDF_SYSFONTINFO* info) { return *static_cast<CachedFontInfo*>(info); }

const SystemFontFace* face_of(void* font) { return static_cast<const SystemFontFace*>(font); }

void release(FPDF_SYSFONTINFO* info) { delete &self(info); }

void enum_fonts(FPDF_SYSFONTINFO* info, void* mapper) {
  CachedFontInfo& fonts = self(info);
  if (fonts.index) return;  // PDFium's source reports nothing new the second time
  fonts.index.emplace(load_system_font_list(fonts.source.folders, fonts.source.cache_file).list.faces);
  SystemFontIndex& index = *fonts.index;
  for (size_t i = 0; i < index.faces().size(); ++i) {
    index.show_first(i);
    const SystemFontFace& face = index.faces()[i];
    for (const auto& [flag, charset] : kAnnouncedCharsets) {
      if (face.charsets & flag) fonts.api->FPDF_AddInstalledFont(mapper, face.name.c_str(), charset);
    }
  }
  index.show_first(index.faces().size());
}

void* map_font(FPDF_SYSFONTINFO* info, int weight, FPDF_BOOL italic, int charset, int pitch_family, const char* face,
               FPDF_BOOL*) {
  CachedFontInfo& fonts = self(info);
  if (!fonts.index || !face) return nullptr;
  return const_cast<SystemFontFace*>(fonts.index->map(weight, italic != 0, charset, pitch_family, face));
}

void* get_font(FPDF_SYSFONTINFO* info, const char* face) {
  CachedFontInfo& fonts = self(info);
  if (!fonts.index || !face) return nullptr;
  return const_cast<SystemFontFace*>(fonts.index->get(face));
}

// The location of a table of the face, read from the face's directory.
std::optional<std::pair<uint32_t, uint32_t>> table_location(FILE* file, uint32_t face_offset, uint32_t tag) {
  uint8_t header[12];
  if (std::fseek(file, face_offset, SEEK_SET) < 0 || std::fread(header, sizeof header, 1, file) != 1) {
    return std::nullopt;
  }
  const size_t count = read_u16(header, 4);
  std::vector<uint8_t> directory(count * 16);
  if (count == 0 || std::fread(directory.data(), directory.size(), 1, file) != 1) return std::nullopt;
  for (size_t at = 0; at < directory.size(); at += 16) {
    if (read_u32(directory, at) == tag) return std::pair{read_u32(directory, at + 8), read_u32(directory, at + 12)};
  }
  return std::nullopt;
}

// The whole file (table 0, single fonts only), the whole collection
// ("ttcf", collection faces only) or one table: its size, and its bytes when
// the buffer holds them.
unsigned long get_font_data(FPDF_SYSFONTINFO*, void* font, unsigned int table, unsigned char* buffer,
                            unsigned long size) {
  if (!font) return 0;
  const SystemFontFace& face = *face_of(font);
  FilePtr file;
  uint32_t offset = 0;
  uint32_t length = 0;
  if (table == kWholeFont) {
    length = face.offset ? 0 : face.file_size;
  } else if (table == kCollection) {
    length = face.offset ? face.file_size : 0;
  } else {
    file.reset(std::fopen(face.path.c_str(), "rb"));
    if (!file) return 0;
    auto location = table_location(file.get(), face.offset, table);
    if (!location) return 0;
    std::tie(offset, length) = *location;
  }
  if (length == 0 || !buffer || size < length) return length;
  if (!file) file.reset(std::fopen(face.path.c_str(), "rb"));
  if (!file || std::fseek(file.get(), offset, SEEK_SET) < 0 || std::fread(buffer, length, 1, file.get()) != 1) {
    return 0;
  }
  return length;
}

// The name without a terminating zero counted: PDFium keeps exactly the
// length returned, and its own source hands over the bare name.
unsigned long get_face_name(FPDF_SYSFONTINFO*, void* font, char* buffer, unsigned long size) {
  if (!font) return 0;
  const std::string& name = face_of(font)->name;
  if (buffer && size >= name.size()) {
    std::memcpy(buffer, name.data(), name.size());
    if (size > name.size()) buffer[name.size()] = '\0';
  }
  return name.size();
}

void delete_font(FPDF_SYSFONTINFO*, void*) {}

}  // namespace

SystemFontSource default_system_font_source() {
  SystemFontSource source{pdfium_font_folders(), std::nullopt};
  if (auto cache = app_cache_dir()) source.cache_file = *cache / "system-fonts.bin";
  return source;
}

std::vector<SystemFontFace> installed_font_faces() {
  const SystemFontSource source = default_system_font_source();
  return load_system_font_list(source.folders, source.cache_file).list.faces;
}

FPDF_SYSFONTINFO* make_system_font_info(const PdfiumApi& api, SystemFontSource source) {
  auto* info = new CachedFontInfo();
  info->version = 1;
  info->Release = release;
  info->EnumFonts = enum_fonts;
  info->MapFont = map_font;
  info->GetFont = get_font;
  info->GetFontData = get_font_data;
  info->GetFaceName = get_face_name;
  // Left out like PDFium's own source, which reports no charset: PDFium then
  // keeps the one it asked for.
  info->GetFontCharset = nullptr;
  info->DeleteFont = delete_font;
  info->api = &api;
  info->source = std::move(source);
  return info;
}

void install_system_font_list(const PdfiumApi& api, SystemFontSource source) {
  api.FPDF_SetSystemFontInfo(make_system_font_info(api, std::move(source)));
}
