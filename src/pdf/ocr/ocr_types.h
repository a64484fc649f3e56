#pragma once
// What a recogniser finds on a page image and what the invisible text layer
// writes back into the page.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One recognised word: trimmed, never empty text and its box in pixels of
// the recognised image (origin at the top left, y growing downwards).
struct OcrWord {
  std::string text;
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  // How sure the recogniser is of the word, 0 to 100, when it says.
  std::optional<float> confidence;
};

// How a page image must be turned for its text to stand upright, as an
// orientation detector tells it.
struct PageOrientation {
  // Clockwise, 0 to 3.
  uint8_t quarter_turns = 0;
  // The detector's margin over the next likeliest turn (tesseract's
  // "Orientation confidence"); a page of a few lines gets 1 to 5, a full
  // page over 15.
  float confidence = 0;
};

// The words of one line in the recogniser's order; never empty.
struct OcrLine {
  std::vector<OcrWord> words;
};

// One invisible text run: its text (UTF-8) and its text matrix
// [a b c d e f] in the page's PDF user space.
struct OcrRun {
  std::string text;
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// The runs of one page (0-based index).
struct OcrPage {
  uint32_t page = 0;
  std::vector<OcrRun> runs;
};
