/*
 * Reads values out of qpdf objects by checking the type before each typed access, so that a wrong
 * type ends as none or empty here. The dictionary readers go through dict_get_resolved and then
 * apply a reader for the value's type. The inherited readers climb the "/Parent" chain with the
 * same checks.
 */
#include "pdf/objects/object_readers.h"

#include "lib/rounding.h"
#include "lib/unicode_text.h"
#include "pdf/objects/text_string.h"

namespace {

// Bounds the climb in inherited_value, which would otherwise never end when a damaged file's
// "/Parent" entries form a loop.
constexpr int kMaxInheritedDictionaries = 64;

}  // namespace

std::optional<float> number_value(QPDFObjectHandle object) {
  if (object.isInteger()) return saturate_to_f32(static_cast<double>(object.getIntValue()));
  if (object.isReal()) return saturate_to_f32(object.getNumericValue());
  return std::nullopt;
}

std::vector<float> number_array(QPDFObjectHandle object) {
  std::vector<float> numbers;
  if (!object.isArray()) return numbers;
  for (auto& item : object.aitems()) {
    // Other elements are dropped, not replaced, so later numbers move up: [1 /X 2] gives {1, 2}.
    // Code that relies on positions has to check the count.
    if (auto number = number_value(item)) numbers.push_back(*number);
  }
  return numbers;
}

std::optional<QPDFObjectHandle> dict_get_resolved(QPDFObjectHandle dict, const std::string& key) {
  // qpdf's hasKey is false for a null value too, so an entry holding null counts as missing.
  if (!dict.isDictionary() || !dict.hasKey(key)) return std::nullopt;
  return dict.getKey(key);
}

std::optional<QPDFObjectHandle> dict_get_dict(QPDFObjectHandle dict, const std::string& key) {
  auto value = dict_get_resolved(dict, key);
  if (!value || !value->isDictionary()) return std::nullopt;
  return value;
}

std::optional<std::string> dict_get_name(QPDFObjectHandle dict, const std::string& key) {
  auto value = dict_get_resolved(dict, key);
  if (!value) return std::nullopt;
  auto bytes = name_string(*value);
  if (!bytes) return std::nullopt;
  return lossy_utf8(*bytes);
}

std::optional<float> dict_get_number(QPDFObjectHandle dict, const std::string& key) {
  auto value = dict_get_resolved(dict, key);
  return value ? number_value(*value) : std::nullopt;
}

std::vector<float> dict_get_numbers(QPDFObjectHandle dict, const std::string& key) {
  auto value = dict_get_resolved(dict, key);
  return value ? number_array(*value) : std::vector<float>{};
}

std::optional<QPDFObjectHandle> inherited_value(QPDFObjectHandle dict, const std::string& key) {
  QPDFObjectHandle node = dict;
  for (int examined = 0; examined < kMaxInheritedDictionaries; ++examined) {
    if (!node.isDictionary()) return std::nullopt;
    // The nearest dictionary wins even when its value has the wrong type; the climb goes on only
    // past a missing or null entry.
    if (node.hasKey(key)) return node.getKey(key);
    auto parent = dict_get_dict(node, "/Parent");
    if (!parent) return std::nullopt;
    node = *parent;
  }
  return std::nullopt;
}

std::optional<PdfBox> inherited_box(QPDFObjectHandle dict, const std::string& key) {
  auto value = inherited_value(dict, key);
  if (!value) return std::nullopt;
  const std::vector<float> n = number_array(*value);
  // The count is taken after other elements are dropped: [0 0 /X 612 792] still gives a box, five
  // numbers give none.
  if (n.size() != 4) return std::nullopt;
  return normalized_box(n[0], n[1], n[2], n[3]);
}

std::vector<QPDFObjectHandle> page_annots(QPDFObjectHandle page) {
  auto annots = dict_get_resolved(page, "/Annots");
  if (!annots || !annots->isArray()) return {};
  // Changing this list leaves the page as it is; set_page_annots writes a changed list back.
  return annots->getArrayAsVector();
}

std::optional<std::string> name_string(QPDFObjectHandle object) {
  if (!object.isName()) return std::nullopt;
  std::string name = object.getName();
  if (!name.empty() && name.front() == '/') name.erase(0, 1);
  return name;
}

std::string object_text(QPDFObjectHandle object) {
  if (auto name = name_string(object)) return lossy_utf8(*name);
  if (object.isString()) return decode_text_string(object.getStringValue());
  return {};
}
