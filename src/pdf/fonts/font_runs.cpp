/*
 * Splits a text into runs by asking fonts, in order of preference, which characters they have.
 * system_font_runs turns a family into candidate paths, loads those that are usable and hands them
 * to assign_font_runs. That one first looks for a single font for the whole text and goes
 * character by character when there is none. The order of the list decides ties throughout.
 */
#include "pdf/fonts/font_runs.h"

#include <algorithm>
#include <cstdio>

#include "lib/unicode_text.h"
#include "pdf/fonts/font_metrics.h"

namespace {

bool is_ascii_punctuation(char32_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

CommandError missing_glyph(char32_t c) {
  char code[16];
  // Four digits at least, so "A" gives "U+0041" and a longer value keeps all its digits. Even
  // eight digits with the prefix and the final null take 11 of the 16 bytes.
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return error_with_message("FONT_MISSING_GLYPHS", code);
}

}  // namespace

const FontCandidates& system_font_candidates() {
  static const FontCandidates candidates{
      "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
      {
          "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
          "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
          "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
          "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
          "/usr/share/fonts/truetype/tlwg/Loma.ttf",
      },
  };
  return candidates;
}

std::vector<std::string> candidate_paths(const FontCandidates& candidates, FontFamily family) {
  std::vector<std::string> paths;
  // Sans has no field of its own, so its paths are just the common list. With the system
  // candidates serif gives six paths and sans five.
  if (family == FontFamily::serif && candidates.serif) paths.push_back(*candidates.serif);
  if (family == FontFamily::mono && candidates.mono) paths.push_back(*candidates.mono);
  paths.insert(paths.end(), candidates.common.begin(), candidates.common.end());
  return paths;
}

Result<std::vector<FontRun>> system_font_runs(FontFamily family, std::string_view text) {
  return system_font_runs(system_font_candidates(), family, text);
}

Result<std::vector<FontRun>> system_font_runs(const FontCandidates& candidates, FontFamily family,
                                              std::string_view text) {
  std::vector<SharedFont> fonts;
  for (const std::string& path : candidate_paths(candidates, family)) {
    // Null fonts are dropped here, because assign_font_runs dereferences each entry unchecked.
    if (SharedFont font = load_font_file(path, 0)) fonts.push_back(std::move(font));
  }
  return assign_font_runs(fonts, text);
}

Result<std::vector<FontRun>> assign_font_runs(const std::vector<SharedFont>& fonts, std::string_view text) {
  if (fonts.empty()) return fail(command_error("FONT_UNAVAILABLE"));
  const std::u32string chars = decode_utf8(text);
  for (const SharedFont& font : fonts) {
    // Holds for an empty text too, which is why that ends as one empty run in the first font.
    if (std::ranges::all_of(chars, [&](char32_t c) { return has_glyph(*font, c); })) {
      return std::vector<FontRun>{{std::string(text), font}};
    }
  }
  std::vector<FontRun> runs;
  for (char32_t c : chars) {
    // Keeps spaces and punctuation from breaking a run. With a Latin font before a Korean one, the
    // comma and space after a Korean word stay in the Korean run if its font has them, and a
    // following "a" starts a Latin run.
    if (!runs.empty() && (is_white_space(c) || is_ascii_punctuation(c)) && has_glyph(*runs.back().font, c)) {
      append_utf8(runs.back().text, c);
      continue;
    }
    auto covering = std::ranges::find_if(fonts, [&](const SharedFont& font) { return has_glyph(*font, c); });
    if (covering == fonts.end()) return fail(missing_glyph(c));
    // Fonts are compared by pointer, so a new run starts when the object differs, not the path.
    if (runs.empty() || runs.back().font != *covering) runs.push_back({std::string(), *covering});
    append_utf8(runs.back().text, c);
  }
  return runs;
}

float text_runs_width(const std::vector<FontRun>& runs, float size) {
  float width = 0;
  for (const FontRun& run : runs) width += font_text_width(*run.font, run.text, size);
  return width;
}
