#pragma once
// Splitting a text into runs that one font each can draw, over the system's
// candidate fonts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_error.h"
#include "pdf/fonts/font_family.h"
#include "pdf/fonts/loaded_font.h"

struct FontRun {
  std::string text;  // UTF-8
  SharedFont font;
};

// The font files tried for a family: its own first choice, then the common
// list, in order, each at face 0.
struct FontCandidates {
  std::optional<std::string> serif;
  std::optional<std::string> mono;
  std::vector<std::string> common;
};

// The TrueType fonts of the system's font packages (scripts/setup installs
// them): Liberation Serif and Liberation Mono as the serif and mono choices,
// then Liberation Sans, DejaVu Sans, NanumGothic (Korean), Droid Sans
// Fallback (Chinese and Japanese) and Loma (Thai). Fonts with CFF outlines
// (Noto CJK) cannot be embedded as TrueType and are not listed.
const FontCandidates& system_font_candidates();

// The candidate paths of a family, in the order they are tried.
std::vector<std::string> candidate_paths(const FontCandidates& candidates, FontFamily family);

// Loads the family's candidates (skipping those that cannot be used) and
// splits text over them with assign_font_runs.
Result<std::vector<FontRun>> system_font_runs(FontFamily family, std::string_view text);
Result<std::vector<FontRun>> system_font_runs(const FontCandidates& candidates, FontFamily family,
                                              std::string_view text);

// The runs of text over fonts, in text order:
//   - no fonts: "FONT_UNAVAILABLE";
//   - the first font that has every character takes the whole text as one
//     run (an empty text gives one empty run in the first font);
//   - otherwise each character goes to the first font that has it, joining
//     the current run when that is the same font; white space and ASCII
//     punctuation stay in the current run when its font has them;
//   - a character no font has: "FONT_MISSING_GLYPHS" with message "U+XXXX"
//     (upper-case hexadecimal, at least four digits), and no runs.
Result<std::vector<FontRun>> assign_font_runs(const std::vector<SharedFont>& fonts, std::string_view text);

// The sum of font_text_width over the runs; 0 for none.
float text_runs_width(const std::vector<FontRun>& runs, float size);
