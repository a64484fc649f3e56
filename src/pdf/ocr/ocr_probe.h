#pragma once
// Which recogniser text recognition can use and which languages it offers:
// the system recogniser when it lists languages, else the tesseract program
// found on the search path, else none. The probe never fails and keeps
// nothing between calls; it blocks while tesseract runs.

#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"

class SystemRecognizer;

enum class OcrEngine { none, system, tesseract };

struct OcrLanguage {
  // The value of the recognition options' "language".
  std::string tag;
  // A BCP 47 tag the interface builds the display name from.
  std::string locale;
};

struct OcrInfo {
  OcrEngine engine = OcrEngine::none;
  // Empty exactly when engine is none.
  std::vector<OcrLanguage> languages;
  // Empty when engine is none.
  std::string default_language;
};

OcrInfo probe_ocr(const SystemRecognizer& system);
// With the platform's system recogniser.
OcrInfo probe_ocr();

// {"engine": "vision" | "tesseract" | null, "languages": [{"tag", "locale"}],
//  "defaultLanguage": tag | null}.
Json ocr_info_json(const OcrInfo& info);

// The locale of a tesseract language code; a code outside the table (the
// match is exact and case-sensitive) is its own locale.
std::string tesseract_locale(std::string_view code);

// The languages of tesseract's "--list-langs" text: the lines after the
// first one that contains "languages" in any letter case, trimmed, without
// blank lines, lines holding a blank, "osd" and "equ".
std::vector<OcrLanguage> parse_tesseract_languages(std::string_view text);
