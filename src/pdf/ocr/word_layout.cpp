/*
 * Turns each line's word boxes into text runs: pixels become view-space points, the line's words
 * share one height and baseline, and each run's matrix is carried back to user space through the
 * inverse of the page-to-view matrix. Runs follow the order of the lines and their words, and
 * nothing is kept between calls.
 */
#include "pdf/ocr/word_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib/unicode_text.h"

namespace {

// A kept word in view-space points.
struct PlacedWord {
  std::u32string text;
  float x = 0, y = 0, w = 0, h = 0;
};

constexpr float kMinHorizontalScale = 0.05f;
constexpr float kMaxHorizontalScale = 20.0f;
constexpr float kBaselineFraction = 0.8f;
constexpr float kGlyphWidthEm = 0.5f;

std::vector<PlacedWord> kept_words(const OcrLine& line, float scale) {
  std::vector<PlacedWord> kept;
  for (const OcrWord& word : line.words) {
    const std::string text = trim_white_space(lossy_utf8(word.text));
    // The negated comparisons drop a NaN size along with zero and negative ones, and dropping
    // empty text lets layout_runs take back() and front() of a word.
    if (text.empty() || !(word.w > 0) || !(word.h > 0)) continue;
    kept.push_back({decode_utf8(text), word.x / scale, word.y / scale, word.w / scale, word.h / scale});
  }
  return kept;
}

}  // namespace

bool is_cjk(char32_t c) {
  return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

std::vector<OcrRun> layout_runs(const std::vector<OcrLine>& lines, const PageMatrix& view, float scale) {
  const float det = view.a * view.d - view.b * view.c;
  const float ia = view.d / det;
  const float ib = -view.b / det;
  const float ic = -view.c / det;
  const float id = view.a / det;
  const float ie = -(ia * view.e + ic * view.f);
  const float if_ = -(ib * view.e + id * view.f);

  std::vector<OcrRun> runs;
  for (const OcrLine& line : lines) {
    const std::vector<PlacedWord> words = kept_words(line, scale);
    // A determinant near zero, or NaN, skips the line before a run can use the inverse derived
    // from it.
    if (words.empty() || !(std::fabs(det) >= 1e-9f)) continue;
    float top = words.front().y;
    float bottom = words.front().y + words.front().h;
    for (const auto& word : words) {
      top = std::min(top, word.y);
      bottom = std::max(bottom, word.y + word.h);
    }
    const float height = std::max(bottom - top, 1.0f);
    const float baseline = top + kBaselineFraction * height;

    for (size_t i = 0; i < words.size(); ++i) {
      const PlacedWord& word = words[i];
      std::u32string text = word.text;
      float width = word.w;
      if (i + 1 < words.size()) {
        const PlacedWord& next = words[i + 1];
        const bool cjk_pair = is_cjk(word.text.back()) && is_cjk(next.text.front());
        // Only a next word that starts further right stretches this one; otherwise it keeps its
        // own width and gets no blank.
        if (next.x > word.x) {
          if (cjk_pair) {
            width = std::max(next.x - word.x, word.w);
          } else {
            text += U' ';
            width = next.x - word.x;
          }
        }
      }
      const float count = static_cast<float>(std::max<size_t>(text.size(), 1));
      // "Hello" with its blank is 6 glyphs, 30 points at height 10, so covering 45 points takes a
      // scale of 1.5.
      const float hscale =
          std::clamp(width / (count * kGlyphWidthEm * height), kMinHorizontalScale, kMaxHorizontalScale);
      OcrRun run;
      run.text = encode_utf8(text);
      run.a = hscale * height * ia;
      run.b = hscale * height * ib;
      // Negated because view y grows downwards while glyphs rise from the baseline.
      run.c = -height * ic;
      run.d = -height * id;
      run.e = word.x * ia + baseline * ic + ie;
      run.f = word.x * ib + baseline * id + if_;
      runs.push_back(std::move(run));
    }
  }
  return runs;
}
