#include "pdf/ocr/upright_reading.h"

#include "lib/unicode_text.h"
#include "pdf/images/pixel_orientation.h"
#include "pdf/objects/matrix.h"

namespace {

struct WordShapes {
  // Most words of two or more characters are taller than wide.
  bool lying = false;
  // The words' mean confidence is below kMinUprightConfidence.
  bool doubtful = false;
};

WordShapes read_word_shapes(const std::vector<OcrLine>& lines, bool vertical_script) {
  size_t long_words = 0;
  size_t tall_words = 0;
  double confidence_sum = 0;
  double confident_characters = 0;
  for (const OcrLine& line : lines) {
    for (const OcrWord& word : line.words) {
      const size_t characters = decode_utf8(word.text).size();
      if (word.confidence) {
        confidence_sum += static_cast<double>(*word.confidence) * characters;
        confident_characters += static_cast<double>(characters);
      }
      if (characters >= 2 && word.w > 0 && word.h > 0) {
        ++long_words;
        if (word.h > word.w) ++tall_words;
      }
    }
  }
  return {!vertical_script && long_words > 0 && tall_words * 2 > long_words,
          confident_characters > 0 && confidence_sum / confident_characters < kMinUprightConfidence};
}

}  // namespace

bool looks_misread(const std::vector<OcrLine>& lines, bool vertical_script) {
  const WordShapes shapes = read_word_shapes(lines, vertical_script);
  return shapes.lying || shapes.doubtful;
}

PageMatrix turned_view(const PageMatrix& view, uint8_t quarter_turns, float width, float height) {
  // View space to the turned view, y growing downwards in both.
  AffineMatrix turn;
  switch (quarter_turns & 3) {
    case 1: turn = {0, 1, -1, 0, height, 0}; break;   // (x, y) -> (height - y, x)
    case 2: turn = {-1, 0, 0, -1, width, height}; break;
    case 3: turn = {0, -1, 1, 0, 0, width}; break;    // (x, y) -> (y, width - x)
    default: return view;
  }
  const AffineMatrix turned = matrix_concat({view.a, view.b, view.c, view.d, view.e, view.f}, turn);
  return {turned.a, turned.b, turned.c, turned.d, turned.e, turned.f};
}

Result<UprightReading> read_upright(const OcrPageImage& image, const PageRecognizer& recognize,
                                    const OrientationReader& orientation, bool vertical_script) {
  auto lines = recognize(image);
  if (!lines) return fail(std::move(lines.error()));
  UprightReading reading{std::move(*lines), image.view, false};
  const WordShapes shapes = read_word_shapes(reading.lines, vertical_script);
  if (!orientation || !(shapes.lying || shapes.doubtful)) return reading;

  // Words lying on their side are surely not read upright; words that are
  // only doubtful may be a poor upright scan, whose reading stays unless a
  // turn reads well.
  auto told = orientation(image);
  if (!told) return fail(std::move(told.error()));
  const UprightReading unknown{{}, image.view, true};
  const UprightReading as_first_read = shapes.lying ? unknown : reading;
  if (!*told) return as_first_read;
  const PixelOrientation upright{static_cast<uint8_t>((*told)->quarter_turns % 4), false};
  if (upright.quarter_turns == 0) {
    return (*told)->confidence >= kSureUprightConfidence ? reading : as_first_read;
  }

  OcrPageImage turned;
  turned.pixels = orient_pixels(image.pixels, image.width, image.height, upright);
  turned.width = swaps_sides(upright) ? image.height : image.width;
  turned.height = swaps_sides(upright) ? image.width : image.height;
  turned.scale = image.scale;
  turned.view = turned_view(image.view, upright.quarter_turns, image.width / image.scale,
                            image.height / image.scale);
  auto turned_lines = recognize(turned);
  if (!turned_lines) return fail(std::move(turned_lines.error()));
  if (looks_misread(*turned_lines, vertical_script)) return as_first_read;
  return UprightReading{std::move(*turned_lines), turned.view, false};
}
