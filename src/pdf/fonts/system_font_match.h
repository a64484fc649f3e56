#pragma once
// Chooses a system font for a font a document names but does not embed, by
// the rules of PDFium's own Linux font source: the standard-font stand-ins,
// the preferred Japanese, Chinese and Korean families, then the best scored
// face whose name holds the family.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/system_font_scan.h"

// Character set numbers as PDFium passes them (Windows LOGFONT values).
inline constexpr int kCharsetAnsi = 0;
inline constexpr int kCharsetDefault = 1;
inline constexpr int kCharsetSymbol = 2;
inline constexpr int kCharsetShiftJis = 128;
inline constexpr int kCharsetHangul = 129;
inline constexpr int kCharsetGb2312 = 134;
inline constexpr int kCharsetBig5 = 136;

// Pitch and family bits as PDFium passes them.
inline constexpr int kPitchFixed = 0x01;
inline constexpr int kFamilyRoman = 0x10;
inline constexpr int kFamilyScript = 0x40;

class SystemFontIndex {
 public:
  explicit SystemFontIndex(std::vector<SystemFontFace> faces);

  // PDFium's list grows while it reads the folders, and PDFium looks fonts up
  // during that: only the first count faces (in list order) are found.
  void show_first(size_t count) { visible_ = count; }
  const std::vector<SystemFontFace>& faces() const { return faces_; }

  // The face of exactly this name.
  const SystemFontFace* get(std::string_view name) const;
  // The face for a request, or null.
  const SystemFontFace* map(int weight, bool italic, int charset, int pitch_family, const std::string& face) const;

 private:
  const SystemFontFace* find(int weight, bool italic, int charset, int pitch_family, const std::string& family,
                             bool must_match_name) const;
  bool visible(size_t index) const { return index < visible_; }

  std::vector<SystemFontFace> faces_;
  // Names in byte order (the order PDFium compares them in) to face index.
  std::map<std::string, size_t, std::less<>> by_name_;
  size_t visible_;
};
