#pragma once
// Recognition of one page image by the external tesseract program: the
// image goes to a private temporary PNG file, tesseract prints TSV on its
// standard output, and the word rows become lines of words in the image's
// pixels. Runs on recognition threads; never on the engine thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/child_process.h"
#include "lib/command_error.h"
#include "pdf/ocr/ocr_types.h"

// The program "tesseract" from the search path with standard input and
// standard error on the null device and standard output captured, limited to one thread of its own (the
// pipeline runs several at once); the caller adds the arguments.
ChildCommand tesseract_command();

// True when language is non-empty and holds only ASCII letters, digits, "_"
// and "+" (several languages joined by "+").
bool is_tesseract_language(std::string_view language);

// Recognises B, G, R, A pixels (width x height x 4 bytes, rows from the
// top; a trailing incomplete pixel is dropped). Errors:
// "OCR_LANGUAGE_UNAVAILABLE" (before anything is written or run),
// "ENCODE_FAILED", "OCR_FAILED" (the file cannot be written, or tesseract
// ends with a failure), "OCR_UNAVAILABLE" (tesseract cannot be started).
Result<std::vector<OcrLine>> recognize_tesseract(std::span<const uint8_t> pixels, uint32_t width,
                                                 uint32_t height, const std::string& language);

// The lines of tesseract's TSV output: word rows (level 5) with a non-blank
// text and a confidence that is not negative, grouped into lines while
// consecutive rows share page, block, paragraph and line number. A word
// keeps its confidence when the column reads as a number.
std::vector<OcrLine> parse_tesseract_tsv(std::string_view output);

// How the text of the page image (as for recognize_tesseract) must be
// turned to stand upright, from tesseract's orientation and script
// detection ("--psm 0", which reads Debian's osd.traineddata); none when
// tesseract cannot tell (too few characters, or the data missing). Errors:
// "ENCODE_FAILED", "OCR_FAILED" (the file cannot be written),
// "OCR_UNAVAILABLE" (tesseract cannot be started).
Result<std::optional<PageOrientation>> read_tesseract_orientation(std::span<const uint8_t> pixels, uint32_t width,
                                                                  uint32_t height);

// The orientation in tesseract's "--psm 0" output: "Rotate:" 0, 90, 180 or
// 270 degrees clockwise as quarter turns, with its "Orientation
// confidence"; none when either is missing or the turn is no quarter turn.
std::optional<PageOrientation> parse_tesseract_orientation(std::string_view output);

// True for tesseract's languages of text set in columns ("jpn_vert"), whose
// words are taller than wide when they stand upright.
bool is_vertical_tesseract_language(std::string_view language);
