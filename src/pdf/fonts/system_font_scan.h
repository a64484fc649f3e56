#pragma once
// The installed fonts as PDFium's own Linux font source finds them: the same
// folders walked in the same order, the same faces kept under the same names,
// with the same styles and character sets. Kept here, rather than left to
// PDFium, so that the list can be stored between runs (system_font_cache.h)
// and a start-up does not walk the font folders again.

#include <cstdint>
#include <string>
#include <vector>

// Character sets a face is listed for (from its OS/2 code page bits).
enum SystemFontCharset : uint32_t {
  kSystemFontAnsi = 1 << 0,
  kSystemFontSymbol = 1 << 1,
  kSystemFontShiftJis = 1 << 2,
  kSystemFontBig5 = 1 << 3,
  kSystemFontGb = 1 << 4,
  kSystemFontKorean = 1 << 5,
};

// Style bits, with PDFium's values for the font descriptor flags.
inline constexpr uint32_t kSystemFontSerif = 1 << 1;
inline constexpr uint32_t kSystemFontItalic = 1 << 6;
inline constexpr uint32_t kSystemFontBold = 1 << 18;

struct SystemFontFace {
  std::string path;
  // The family name, then a space and the style name unless it is "Regular"
  // ("DejaVu Sans Bold"); unique in a list.
  std::string name;
  // Where the face starts in a collection file; 0 for a single font.
  uint32_t offset = 0;
  uint32_t file_size = 0;
  uint32_t styles = 0;
  uint32_t charsets = 0;
  friend bool operator==(const SystemFontFace&, const SystemFontFace&) = default;
};

// A folder the walk looked into, with its modification time when it was
// walked: a font added, removed or renamed changes it.
struct FolderStamp {
  std::string path;
  bool exists = false;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  friend bool operator==(const FolderStamp&, const FolderStamp&) = default;
};

struct SystemFontList {
  // The folders given to the walk, in order.
  std::vector<std::string> roots;
  // Every folder the walk reached, roots and subfolders.
  std::vector<FolderStamp> folders;
  // In the order the walk reported them (the order PDFium is told of them).
  std::vector<SystemFontFace> faces;
  friend bool operator==(const SystemFontList&, const SystemFontList&) = default;
};

// The folders PDFium's Linux font source looks through when the library is
// initialised without font paths of its own.
std::vector<std::string> pdfium_font_folders();

// Walks the roots (subfolders first as the folder lists them; .ttf, .ttc and
// .otf files, any case) and reads each face's name, style and code pages.
// Unreadable folders and files and damaged fonts are skipped.
SystemFontList scan_system_fonts(const std::vector<std::string>& roots);

// The folder's stamp now.
FolderStamp stamp_folder(const std::string& path);
