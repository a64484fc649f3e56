#pragma once
// Recognition of one page image by the external tesseract program: the
// image goes to a private temporary PNG file, tesseract prints TSV on its
// standard output, and the word rows become lines of words in the image's
// pixels. Runs on recognition threads; never on the engine thread.

#include <cstdint>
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
// consecutive rows share page, block, paragraph and line number.
std::vector<OcrLine> parse_tesseract_tsv(std::string_view output);
