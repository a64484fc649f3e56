#pragma once
// Recognising a page image whose text may not stand upright: a scan lying
// on its side or upside down. The image is read as it is first; only when
// its words look misread is its orientation asked for, and then it is read
// again turned as the detector says, or, where the orientation cannot be
// told, left without words. An upright page thereby costs one recognition,
// as before. Runs on recognition threads; never on the engine thread.

#include <cstdint>
#include <vector>

#include "lib/command_error.h"
#include "pdf/ocr/ocr_job.h"
#include "pdf/ocr/ocr_types.h"
#include "pdf/view/page_matrix.h"

// Below this mean confidence (0 to 100, over the characters of the words
// that carry one) a reading looks misread. Upright print reads above 90;
// text upside down reads below 45.
inline constexpr float kMinUprightConfidence = 60.0f;
// An answer "upright" for a misread page is taken from this confidence on
// (tesseract's own least margin for turning a page,
// "min_orientation_margin"). A turn needs no such margin: sparse pages get
// the right turn at margins of 1 to 5, and the turned reading must read
// well to be taken.
inline constexpr float kSureUprightConfidence = 7.0f;

// True when the words look read from a page that does not stand upright:
// most words of two or more characters are taller than wide (text lying on
// its side; not asked when vertical_script, whose upright words are tall),
// or their mean confidence is below kMinUprightConfidence. No words never
// look misread.
bool looks_misread(const std::vector<OcrLine>& lines, bool vertical_script);

// The page-to-view matrix of the image turned clockwise by quarter_turns,
// from the page's own (view) and its view's width and height in points.
PageMatrix turned_view(const PageMatrix& view, uint8_t quarter_turns, float width, float height);

struct UprightReading {
  // The words, in pixels of the image they were read from (the page image
  // turned upright where it was turned).
  std::vector<OcrLine> lines;
  // The page-to-view matrix of that image (the page image's own when it was
  // read as it is), for layout_runs with the page image's scale.
  PageMatrix view;
  // The words looked misread and the orientation could not be told: lines
  // is empty, the page gets no text layer.
  bool orientation_unknown = false;
};

// Reads the image with recognize; when orientation is given and the words
// look misread (looks_misread), asks orientation:
// - a turn: the image is read again turned so; that reading is taken when
//   it does not look misread;
// - upright with at least kSureUprightConfidence: the first reading stays;
// - otherwise, and when the turned reading looks misread too: words lying
//   on their side leave the orientation unknown (no words); words that are
//   only doubtful (a poor upright scan reads so too) keep the first reading.
// Errors: those of recognize and orientation.
Result<UprightReading> read_upright(const OcrPageImage& image, const PageRecognizer& recognize,
                                    const OrientationReader& orientation, bool vertical_script);
