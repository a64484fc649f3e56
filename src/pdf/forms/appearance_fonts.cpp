/*
 * Picks the fonts for a piece of appearance text, then measures, wraps and writes text with them.
 * appearance_fonts comes first and its result is passed to the other functions; add_font_resources
 * has to be called for the builder that receives the output of text_op, because the operators
 * refer to fonts by resource name. Measuring and writing both split text through font_runs, so a
 * width is computed with the same fonts that draw the text. When no system font can be used,
 * everything switches to unembedded Helvetica with WinAnsi literals and estimated widths.
 */
#include "pdf/forms/appearance_fonts.h"

#include <algorithm>
#include <cstdio>

#include "lib/unicode_text.h"
#include "pdf/fonts/font_metrics.h"
#include "pdf/fonts/font_runs.h"
#include "pdf/fonts/type0_font.h"
#include "pdf/objects/pdf_number.h"

namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Line breaks count as controls and disappear too, so the result serves for choosing fonts and not
// for layout.
std::string without_controls(std::string_view text) {
  std::string out;
  for (char32_t c : decode_utf8(text)) {
    if (!is_control(c)) append_utf8(out, c);
  }
  return out;
}

// wrap_lines may break before and after these characters, as such text has no spaces between
// words. Hangul syllables are outside the ranges and so wrap at white space.
bool is_cjk(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

std::u32string trim_trailing_space(std::u32string text) {
  while (!text.empty() && is_white_space(text.back())) text.pop_back();
  return text;
}

std::u32string trim_leading_space(std::u32string text) {
  size_t start = 0;
  while (start < text.size() && is_white_space(text[start])) ++start;
  return text.substr(start);
}

// A rough width per class of character, as a fraction of the font size. "Ab 1" at size 10 counts
// 6.67 + 5.2 + 2.78 + 5.56 = 20.21.
float helvetica_em(char32_t c) {
  if (c == U' ') return 0.278f;
  if (c >= U'A' && c <= U'Z') return 0.667f;
  if (c >= U'0' && c <= U'9') return 0.556f;
  return 0.52f;
}

// From 0xA0 to 0xFF the WinAnsi byte equals the code point. The punctuation and euro sign below
// sit at other positions and need a table; anything else gives none.
std::optional<uint8_t> winansi_byte(char32_t c) {
  if (c >= 0xA0 && c <= 0xFF) return static_cast<uint8_t>(c);
  switch (c) {
    case 0x2013: return 150;
    case 0x2014: return 151;
    case 0x2018: return 145;
    case 0x2019: return 146;
    case 0x201C: return 147;
    case 0x201D: return 148;
    case 0x2022: return 149;
    case 0x20AC: return 128;
    default: return std::nullopt;
  }
}

}  // namespace

AppearanceFonts helvetica_fallback() {
  AppearanceFonts fonts;
  QPDFObjectHandle helvetica = QPDFObjectHandle::newDictionary();
  helvetica.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  helvetica.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
  helvetica.replaceKey("/BaseFont", QPDFObjectHandle::newName("/Helvetica"));
  helvetica.replaceKey("/Encoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
  // The name must stay the same as the "/Helv" that text_op writes. The dictionary is a direct
  // object, so this path needs no document.
  fonts.resources.emplace_back("Helv", helvetica);
  fonts.fallback = true;
  return fonts;
}

AppearanceFonts appearance_fonts(ObjectDocument& document, std::string_view text) {
  const std::string shown = without_controls(text);
  const std::u32string characters = decode_utf8(shown);
  // Blank text draws nothing visible, so no font is embedded for it.
  if (is_blank(characters)) return helvetica_fallback();
  auto runs = system_font_runs(FontFamily::sans, shown);
  if (!runs) return helvetica_fallback();
  std::vector<SharedFont> distinct;
  for (const FontRun& run : *runs) {
    // A font used by several runs is embedded once. The order of first use is kept, so the front
    // entry, which font_runs and font_extent fall back on, is the font of the first run.
    if (std::find(distinct.begin(), distinct.end(), run.font) == distinct.end()) distinct.push_back(run.font);
  }
  AppearanceFonts fonts;
  fonts.fallback = false;
  for (size_t i = 0; i < distinct.size(); ++i) {
    CharacterSet covered;
    for (char32_t c : characters) {
      // Tests all the characters and not just this font's own runs. The subset then has a glyph
      // wherever the font can supply one, even if font_runs later assigns a character differently
      // for part of the text.
      if (has_glyph(*distinct[i], c)) covered.insert(c);
    }
    auto embedded = embed_type0_font(document, *distinct[i], covered);
    if (!embedded) return helvetica_fallback();
    auto object = object_by_id(document.qpdf(), *embedded);
    if (!object) return helvetica_fallback();
    std::string name = "QVF" + std::to_string(i);
    fonts.fonts.push_back({distinct[i], name});
    fonts.resources.emplace_back(name, *object);
  }
  return fonts;
}

void add_font_resources(AppearanceBuilder& builder, const AppearanceFonts& fonts) {
  for (auto [name, object] : fonts.resources) {
    // An embedded font is shared by reference. The direct Helvetica dictionary is copied, so that
    // builders do not share one mutable object.
    builder.fonts.replaceKey("/" + name, object.isIndirect() ? object : object.shallowCopy());
  }
}

// A null font in a run means Helvetica. The other pointers point into fonts.fonts, so the runs
// must not outlive fonts, and its vector must not change while they are in use.
std::vector<AppearanceRun> font_runs(const AppearanceFonts& fonts, std::string_view text) {
  if (fonts.fallback || fonts.fonts.empty()) return {{std::string(text), nullptr}};
  std::vector<SharedFont> loaded;
  for (const auto& font : fonts.fonts) loaded.push_back(font.font);
  auto runs = assign_font_runs(loaded, text);
  if (!runs) return {{std::string(text), &fonts.fonts.front()}};
  std::vector<AppearanceRun> out;
  for (FontRun& run : *runs) {
    // The first font stands in when no entry matches the run's font.
    const AppearanceFont* font = &fonts.fonts.front();
    for (const auto& candidate : fonts.fonts) {
      if (candidate.font == run.font) font = &candidate;
    }
    out.push_back({std::move(run.text), font});
  }
  return out;
}

// Backslash and parentheses are escaped because they would end or alter the literal; characters
// without a WinAnsi byte, line breaks included, become "?". "a(é" gives "(a\(\351)".
std::string winansi_literal(std::string_view text) {
  std::string out = "(";
  for (char32_t c : decode_utf8(text)) {
    if (c >= 0x20 && c <= 0x7E) {
      if (c == U'(' || c == U')' || c == U'\\') out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (auto byte = winansi_byte(c)) {
      char escape[8];
      // Always three octal digits, so that a digit following in the text is not read as part of
      // the escape.
      std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(*byte));
      out += escape;
    } else {
      out.push_back('?');
    }
  }
  out.push_back(')');
  return out;
}

// Sets the position once, at the start of the baseline; each Tj moves it on by the width shown, so
// the next run continues there. Line breaks are not handled, so callers pass one line at a time.
std::string text_op(const AppearanceFonts& fonts, std::string_view text, float x, float y, float size) {
  std::string out = "BT\n" + format_pdf_number(x) + " " + format_pdf_number(y) + " Td\n";
  for (const AppearanceRun& run : font_runs(fonts, text)) {
    if (run.font) {
      out += "/" + run.font->name + " " + format_pdf_number(size) + " Tf\n" + glyph_hex_string(*run.font->font, run.text) +
             " Tj\n";
    } else {
      out += "/Helv " + format_pdf_number(size) + " Tf\n" + winansi_literal(run.text) + " Tj\n";
    }
  }
  out += "ET";
  return out;
}

float text_width(const AppearanceFonts& fonts, std::string_view text, float size) {
  float width = 0;
  for (const AppearanceRun& run : font_runs(fonts, text)) {
    if (run.font) {
      width += font_text_width(*run.font->font, run.text, size);
    } else {
      for (char32_t c : decode_utf8(run.text)) width += size * helvetica_em(c);
    }
  }
  return width;
}

// Greedy wrapping: each paragraph is cut into pieces, and a piece joins the current line while the
// result fits. White space stays at the end of its word, so "ab cd" becomes "ab " and "cd", and is
// trimmed before measuring and output, so a trailing space never forces a break.
std::vector<std::string> wrap_lines(const AppearanceFonts& fonts, std::string_view text, float size,
                                    float max_width) {
  auto fits = [&](const std::u32string& candidate) {
    return text_width(fonts, encode_utf8(trim_trailing_space(candidate)), size) <= max_width;
  };
  std::vector<std::string> lines;
  auto emit = [&](const std::u32string& line) { lines.push_back(encode_utf8(trim_trailing_space(line))); };

  const std::u32string all = decode_utf8(text);
  size_t start = 0;
  for (;;) {
    const size_t end = all.find(U'\n', start);
    std::u32string paragraph = all.substr(start, end == std::u32string::npos ? std::u32string::npos : end - start);
    while (!paragraph.empty() && paragraph.back() == U'\r') paragraph.pop_back();

    std::vector<std::u32string> tokens;
    std::u32string token;
    for (char32_t c : paragraph) {
      if (is_cjk(c)) {
        if (!token.empty()) tokens.push_back(std::move(token));
        // A moved-from string has an unspecified value, so it is cleared before it is used again.
        token.clear();
        tokens.push_back(std::u32string(1, c));
        continue;
      }
      token.push_back(c);
      if (is_white_space(c)) {
        tokens.push_back(std::move(token));
        token.clear();
      }
    }
    if (!token.empty()) tokens.push_back(std::move(token));

    std::u32string line;
    for (const std::u32string& piece : tokens) {
      if (!line.empty()) {
        if (fits(line + piece)) {
          line += piece;
        } else {
          emit(line);
          line = trim_leading_space(piece);
        }
      } else if (fits(piece)) {
        line = piece;
      } else {
        for (char32_t c : piece) {
          // The test for an empty line accepts one character even if it is wider than max_width,
          // so no empty line is emitted and the loop always moves on.
          if (!line.empty() && !fits(line + c)) {
            emit(line);
            line.assign(1, c);
          } else {
            line.push_back(c);
          }
        }
      }
    }
    // Runs for an empty paragraph too, which keeps blank lines and gives empty text one empty
    // line.
    emit(line);
    if (end == std::u32string::npos) break;
    // After a final line break, start equals the length of the text; find and substr accept that
    // and yield one last empty paragraph.
    start = end + 1;
  }
  return lines;
}

// Returns ascent and descent relative to the baseline, the descent normally negative. Only the
// first font counts, even if the text uses several. An ascender of 1900 in 2048 units per em gives
// 11.13 at size 12; the check for zero units guards that division.
std::pair<float, float> font_extent(const AppearanceFonts& fonts, float size) {
  if (fonts.fallback || fonts.fonts.empty() || fonts.fonts.front().font->units_per_em == 0) {
    return {0.718f * size, -0.207f * size};
  }
  const LoadedFont& font = *fonts.fonts.front().font;
  return {font.ascender * size / font.units_per_em, font.descender * size / font.units_per_em};
}
