/*
 * Turns a PDF font name into a family name and style hints by plain string work, with ASCII tests
 * that do not depend on the locale.
 */
#include "pdf/convert/layout/font_names.h"

#include <algorithm>

namespace {

bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (is_ascii_upper(c)) c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  return std::ranges::any_of(needles, [&](std::string_view needle) { return text.find(needle) != text.npos; });
}

// Repeats until the suffix is gone; the suffix must not be empty, as an empty one would match
// forever.
void remove_trailing(std::string_view& name, std::string_view suffix) {
  while (name.ends_with(suffix)) name.remove_suffix(suffix.size());
}

}  // namespace

std::string font_family_name(std::string_view name) {
  // The test for plus == 6 comes first, so six characters are known to exist when they are read.
  if (const size_t plus = name.find('+'); plus == 6 && std::all_of(name.begin(), name.begin() + 6, is_ascii_upper)) {
    name.remove_prefix(7);
  }
  if (const size_t cut = name.find_first_of(",-"); cut != name.npos) name = name.substr(0, cut);
  // The order matters: "TimesNewRomanPSMT" ends in "MT", so looking for "PS" first would leave it
  // in place.
  remove_trailing(name, "MT");
  remove_trailing(name, "PS");
  std::string family;
  family.reserve(name.size() + 4);
  for (size_t i = 0; i < name.size(); ++i) {
    if (i > 0 && is_ascii_upper(name[i]) && is_ascii_lower(name[i - 1])) family += ' ';
    family += name[i];
  }
  return family;
}

bool font_name_says_bold(std::string_view name) {
  return contains_any(ascii_lower(name), {"bold", "black", "heavy", "semibold"});
}

bool font_name_says_italic(std::string_view name) {
  return contains_any(ascii_lower(name), {"italic", "oblique"});
}
