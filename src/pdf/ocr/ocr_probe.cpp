/*
 * Finds a recogniser and describes it as JSON. The system recogniser is asked first, and its list
 * is used when it holds at least one language; otherwise tesseract is run once and its printed
 * list is parsed. A tesseract that does not start, ends with a failure or lists no usable language
 * yields the default OcrInfo, so callers see engine none instead of an error.
 */
#include "pdf/ocr/ocr_probe.h"

#include <algorithm>
#include <utility>

#include "lib/child_process.h"
#include "lib/unicode_text.h"
#include "pdf/ocr/system_recognizer.h"
#include "pdf/ocr/tesseract/tesseract_runner.h"

namespace {

// Vertical variants share the locale of the horizontal language, so one locale can belong to
// several tags; the tag, not the locale, tells entries apart.
constexpr std::pair<std::string_view, std::string_view> kTesseractLocales[] = {
    {"eng", "en"},     {"kor", "ko"},     {"kor_vert", "ko"}, {"jpn", "ja"},     {"jpn_vert", "ja"},
    {"chi_sim", "zh-Hans"}, {"chi_tra", "zh-Hant"}, {"fra", "fr"}, {"deu", "de"}, {"spa", "es"},
    {"por", "pt"},     {"ita", "it"},     {"nld", "nl"},      {"rus", "ru"},     {"ukr", "uk"},
    {"pol", "pl"},     {"tur", "tr"},     {"ara", "ar"},      {"heb", "he"},     {"ind", "id"},
    {"vie", "vi"},     {"tha", "th"},     {"hin", "hi"},      {"ben", "bn"},     {"tam", "ta"},
    {"tel", "te"},     {"mar", "mr"},     {"ell", "el"},      {"ces", "cs"},     {"swe", "sv"},
    {"dan", "da"},     {"fin", "fi"},     {"nor", "no"},      {"hun", "hu"},     {"ron", "ro"},
    {"msa", "ms"},     {"fil", "fil"},
};

// Lowers ASCII letters by hand, so the match does not depend on the process locale.
bool is_header(std::string_view line) {
  std::string lowered(line);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lowered.find("languages") != std::string::npos;
}

OcrInfo probe_tesseract() {
  ChildCommand command = tesseract_command();
  command.arguments = {"--list-langs"};
  // Both streams are captured because the list is looked for in either; the newline that joins
  // them below keeps the last line of one from merging with the first line of the other.
  command.error = ChildOutput::capture;
  const ChildOutcome outcome = run_child(command);
  if (!outcome.succeeded()) return {};
  OcrInfo info;
  info.languages = parse_tesseract_languages(lossy_utf8(outcome.output) + "\n" + lossy_utf8(outcome.error_output));
  if (info.languages.empty()) return {};
  info.engine = OcrEngine::tesseract;
  const bool has_english = std::any_of(info.languages.begin(), info.languages.end(),
                                       [](const OcrLanguage& language) { return language.tag == "eng"; });
  // front() is valid here because an empty list has already returned.
  info.default_language = has_english ? "eng" : info.languages.front().tag;
  return info;
}

}  // namespace

std::string tesseract_locale(std::string_view code) {
  for (const auto& [known, locale] : kTesseractLocales) {
    if (known == code) return std::string(locale);
  }
  return std::string(code);
}

std::vector<OcrLanguage> parse_tesseract_languages(std::string_view text) {
  std::vector<OcrLanguage> languages;
  bool after_header = false;
  size_t start = 0;
  // The bound includes text.size() so that a last line without a newline is still read; start then
  // becomes size + 1 and ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!after_header) {
      // The header line itself is consumed here and never becomes a language.
      after_header = is_header(line);
      continue;
    }
    const std::string code = trim_white_space(lossy_utf8(line));
    if (code.empty() || code.find(' ') != std::string::npos || code == "osd" || code == "equ") continue;
    languages.push_back({code, tesseract_locale(code)});
  }
  return languages;
}

OcrInfo probe_ocr(const SystemRecognizer& system) {
  std::vector<std::string> system_languages = system.languages();
  if (!system_languages.empty()) {
    OcrInfo info;
    info.engine = OcrEngine::system;
    // System identifiers serve as tag and locale alike.
    for (auto& tag : system_languages) info.languages.push_back({tag, tag});
    info.default_language = info.languages.front().tag;
    return info;
  }
  return probe_tesseract();
}

OcrInfo probe_ocr() { return probe_ocr(system_recognizer()); }

Json ocr_info_json(const OcrInfo& info) {
  Json json = Json::object();
  switch (info.engine) {
    case OcrEngine::system: json["engine"] = "vision"; break;
    case OcrEngine::tesseract: json["engine"] = "tesseract"; break;
    case OcrEngine::none: json["engine"] = nullptr; break;
  }
  json["languages"] = Json::array();
  for (const auto& language : info.languages) {
    json["languages"].push_back(Json{{"tag", language.tag}, {"locale", language.locale}});
  }
  if (info.engine == OcrEngine::none) json["defaultLanguage"] = nullptr;
  else json["defaultLanguage"] = info.default_language;
  return json;
}
