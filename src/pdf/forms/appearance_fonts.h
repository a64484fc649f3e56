#pragma once
// The fonts of one generated appearance text: the system fonts that cover
// it, embedded as subset Type0 fonts named "QVF0", "QVF1", ..., or, when no
// font can be used, the standard Helvetica ("Helv", WinAnsi). Drawing,
// measuring and line breaking of the text in those fonts.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/fonts/loaded_font.h"
#include "pdf/forms/appearance_builder.h"
#include "pdf/rewrite/object_document.h"

struct AppearanceFont {
  SharedFont font;
  std::string name;  // resource name without the slash
};

struct AppearanceFonts {
  std::vector<AppearanceFont> fonts;
  // Resource name (without the slash) and the object stored under /Font.
  std::vector<std::pair<std::string, QPDFObjectHandle>> resources;
  bool fallback = true;
};

struct AppearanceRun {
  std::string text;
  const AppearanceFont* font = nullptr;  // null: the Helvetica fallback
};

// Control characters dropped, a blank text, a text no candidate covers or
// a failed embedding give the fallback; otherwise every font the runs use is
// embedded with all the text's characters it has. Embedded fonts stay in the
// document whether used or not.
AppearanceFonts appearance_fonts(ObjectDocument& document, std::string_view text);
AppearanceFonts helvetica_fallback();
void add_font_resources(AppearanceBuilder& builder, const AppearanceFonts& fonts);

std::vector<AppearanceRun> font_runs(const AppearanceFonts& fonts, std::string_view text);
// "BT\nx y Td\n" and per run "/Name size Tf\n<glyphs> Tj\n", then "ET".
std::string text_op(const AppearanceFonts& fonts, std::string_view text, float x, float y, float size);
float text_width(const AppearanceFonts& fonts, std::string_view text, float size);
// Lines no wider than max_width where words allow (see wrap rules in the
// source); every paragraph gives at least one line.
std::vector<std::string> wrap_lines(const AppearanceFonts& fonts, std::string_view text, float size,
                                    float max_width);

// A literal string "(...)" of text in WinAnsi bytes: printable ASCII as is
// (parentheses and backslash escaped), Latin-1 and eight punctuation and
// currency marks as octal escapes, anything else "?".
std::string winansi_literal(std::string_view text);

// Ascent and descent (negative) of the text's first font at size; 0.718 and
// -0.207 em for the fallback.
std::pair<float, float> font_extent(const AppearanceFonts& fonts, float size);
