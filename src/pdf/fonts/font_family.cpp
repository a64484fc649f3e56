/*
 * Turns a font family into its name and back. The reader compares the text with font_family_name,
 * case included, so a new family needs a case there, a place in the reader's loop and a mention in
 * kExpected.
 */
#include "pdf/fonts/font_family.h"

std::string_view font_family_name(FontFamily family) {
  switch (family) {
    case FontFamily::serif: return "serif";
    case FontFamily::mono: return "mono";
    case FontFamily::sans: break;
  }
  return "sans";
}

template <>
std::expected<FontFamily, std::string> json_to<FontFamily>(const Json& value) {
  constexpr std::string_view kExpected = "one of `sans`, `serif`, `mono`";
  if (!value.is_string()) return std::unexpected(invalid_type(value, kExpected));
  const auto& text = value.get_ref<const std::string&>();
  for (FontFamily family : {FontFamily::sans, FontFamily::serif, FontFamily::mono}) {
    if (text == font_family_name(family)) return family;
  }
  return std::unexpected("unknown variant `" + text + "`, expected " + std::string(kExpected));
}
