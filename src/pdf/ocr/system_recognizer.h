#pragma once
// The operating system's own text recogniser, where the platform has one.
// The probe asks it first for its languages; when it lists none, recognition
// goes to the tesseract program. This platform has no system recogniser:
// its form lists no languages and refuses to recognise.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lib/command_error.h"
#include "pdf/ocr/ocr_types.h"

class SystemRecognizer {
 public:
  virtual ~SystemRecognizer() = default;
  // The recogniser's language identifiers in its own order; empty when it
  // is unavailable. Never fails.
  virtual std::vector<std::string> languages() const = 0;
  // Recognises B, G, R, A pixels (width x height x 4 bytes, rows from the
  // top) into lines of words with boxes in pixels. Errors: "OCR_FAILED".
  virtual Result<std::vector<OcrLine>> recognize(std::span<const uint8_t> pixels, uint32_t width,
                                                 uint32_t height, const std::string& language) const = 0;
};

// The platform's recogniser; lives for the whole process.
const SystemRecognizer& system_recognizer();
