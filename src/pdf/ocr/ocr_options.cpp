/*
 * Reads the recognition options out of JSON field by field and returns at the first one that
 * fails, with that field's error text.
 */
#include "pdf/ocr/ocr_options.h"

std::expected<OcrOptions, std::string> read_ocr_options(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct OcrOptions"));
  OcrOptions options;
  auto language = value.find("language");
  if (language == value.end()) return std::unexpected(std::string("missing field `language`"));
  auto tag = json_to<std::string>(*language);
  if (!tag) return std::unexpected(tag.error());
  options.language = std::move(*tag);
  // Absent and null both leave the page list unset, while an empty array becomes a list without
  // pages.
  if (auto pages = value.find("pages"); pages != value.end() && !pages->is_null()) {
    auto list = json_to<std::vector<uint32_t>>(*pages);
    if (!list) return std::unexpected(list.error());
    options.pages = std::move(*list);
  }
  if (auto skip = value.find("skipText"); skip != value.end() && !skip->is_null()) {
    auto flag = json_to<bool>(*skip);
    if (!flag) return std::unexpected(flag.error());
    options.skip_text = *flag;
  }
  return options;
}
