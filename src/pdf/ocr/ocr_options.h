#pragma once
// The "options" argument of "pdf_ocr_start".

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "lib/json.h"

struct OcrOptions {
  // A tag that "pdf_ocr_info" lists; required.
  std::string language;
  // 0-based page indices; none (absent or null) means every page.
  std::optional<std::vector<uint32_t>> pages;
  // Pages that already carry text are neither rendered nor recognised.
  bool skip_text = true;
};

// Reads {"language", "pages"?, "skipText"?}; other keys are ignored. The
// error is the shell's argument text.
std::expected<OcrOptions, std::string> read_ocr_options(const Json& value);
