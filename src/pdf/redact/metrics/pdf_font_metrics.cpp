/*
 * Turns a font dictionary into the numbers that place its text: a width per code, the bytes per
 * code, and the ascent and descent. font_metrics picks a reader by subtype; the simple and Type 3
 * readers get their widths through font_widths, while type0_metrics first lets read_encoding
 * settle the code length and the per_glyph flag and then reads the first descendant font. Each
 * reader fills a fresh FontMetrics whose defaults stand wherever an entry is missing.
 * split_char_codes applies such a code length to a string of bytes.
 */
#include "pdf/redact/metrics/pdf_font_metrics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>

#include "pdf/objects/object_readers.h"
#include "pdf/objects/stream_data.h"
#include "pdf/redact/metrics/standard_widths.h"

namespace {

// An Integer or Real as a float; anything else 0.
float number_or_zero(QPDFObjectHandle object) { return number_value(object).value_or(0.0f); }

// Casting a negative or too large float to an unsigned integer is undefined, so the value is
// bounded first: NaN and negatives give 0, and anything above 4294967040, the largest float below
// 2^32, gives the highest code. A fraction is cut off, so 65.9 gives 65.
uint32_t char_code(float value) {
  if (std::isnan(value) || value <= 0) return 0;
  if (value > 4294967040.0f) return 4294967295u;
  return static_cast<uint32_t>(value);
}

// Changes A to Z whatever the locale; other bytes of a font name pass through as they are.
std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A simple font without "/Widths": the widths of the standard font its
// "/BaseFont" resembles.
void standard_font_widths(QPDFObjectHandle font, FontMetrics& metrics) {
  std::string name = ascii_lower(dict_get_name(font, "/BaseFont").value_or(""));
  // A subset tag ends with a plus sign and its letters could match a family by chance, so
  // "ABCDEF+Courier-Bold" is compared as "courier-bold".
  if (const size_t plus = name.rfind('+'); plus != std::string::npos) name = name.substr(plus + 1);
  // Fixed pitch is tested first and returns at once, so a bold Courier keeps 600 and does not get
  // the bold factor below.
  if (contains(name, "courier") || contains(name, "mono")) {
    for (uint32_t code = 32; code <= 255; ++code) metrics.widths[code] = 600;
    metrics.missing_width = 600;
    return;
  }
  const bool times = contains(name, "times") || contains(name, "serif") || contains(name, "roman");
  const auto& table = times ? times_roman_widths() : helvetica_widths();
  // Bold has no table of its own: the regular widths grow by 4 %, so 556 becomes about 578.
  const float factor = contains(name, "bold") ? 1.04f : 1.0f;
  for (uint32_t i = 0; i < kStandardCodeCount; ++i) {
    metrics.widths[kStandardFirstCode + i] = static_cast<float>(table[i]) * factor;
  }
  metrics.missing_width = times ? 500 : 556;
}

// Leaves ascent and descent at their defaults, for font_metrics to set afterwards. With a filled
// "/Widths", a code outside it is 0 wide unless the descriptor gives a positive "/MissingWidth".
FontMetrics simple_metrics(QPDFObjectHandle font) {
  FontMetrics metrics;
  auto [widths, has_widths] = font_widths(font);
  metrics.per_glyph = true;
  if (has_widths) {
    metrics.widths = std::move(widths);
    metrics.missing_width = 0;
    if (auto descriptor = dict_get_dict(font, "/FontDescriptor")) {
      const float missing = number_or_zero(descriptor->getKey("/MissingWidth"));
      if (missing > 0) metrics.missing_width = missing;
    }
  } else {
    standard_font_widths(font, metrics);
  }
  return metrics;
}

// Type 3 glyphs are drawn in a space of their own, so the first and fourth elements of
// "/FontMatrix" replace the usual 0.001 across and up. With 0.01 as the first element, a width of
// 50 is 0.5 in text space.
FontMetrics type3_metrics(QPDFObjectHandle font) {
  FontMetrics metrics;
  QPDFObjectHandle matrix = font.getKey("/FontMatrix");
  float sy = 0.001f;
  metrics.scale = 0.001f;
  if (matrix.isArray() && matrix.getArrayNItems() > 0) {
    metrics.scale = number_or_zero(matrix.getArrayItem(0));
    if (matrix.getArrayNItems() >= 4) sy = number_or_zero(matrix.getArrayItem(3));
  }
  metrics.widths = font_widths(font).first;
  metrics.missing_width = 0;
  metrics.ascent = 0.8f;
  metrics.descent = -0.22f;
  QPDFObjectHandle bbox = font.getKey("/FontBBox");
  if (bbox.isArray() && bbox.getArrayNItems() == 4 && sy != 0) {
    bool numbers = true;
    for (QPDFObjectHandle item : bbox.aitems()) numbers = numbers && number_value(item).has_value();
    if (numbers) {
      // Limits keep an odd box usable: a box from -200 to 900 at 0.001 gives -0.2 and 0.9, while
      // one of zeros gives 0 and 0.5 and so still has a height.
      metrics.ascent = std::fmax(0.5f, std::fmin(2.0f, number_or_zero(bbox.getArrayItem(3)) * sy));
      metrics.descent = std::fmax(-1.0f, std::fmin(0.0f, number_or_zero(bbox.getArrayItem(1)) * sy));
    }
  }
  // A scale of 0 would make every glyph 0 wide and leave nothing to tell their places by.
  metrics.per_glyph = metrics.scale != 0;  // NaN is not 0
  return metrics;
}

// The byte length of the codes of an embedded CMap's code space, when all
// its ranges agree on one from 1 to 4.
std::optional<uint32_t> codespace_length(std::string_view cmap) {
  std::optional<uint32_t> length;
  bool any = false;
  size_t at = 0;
  while ((at = cmap.find("begincodespacerange", at)) != std::string_view::npos) {
    at += 19;
    const size_t end = cmap.find("endcodespacerange", at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view section = cmap.substr(at, end - at);
    for (size_t open = section.find('<'); open != std::string_view::npos; open = section.find('<', open + 1)) {
      const size_t close = section.find('>', open + 1);
      if (close == std::string_view::npos) break;
      const auto digits = std::count_if(section.begin() + static_cast<std::ptrdiff_t>(open) + 1,
                                        section.begin() + static_cast<std::ptrdiff_t>(close),
                                        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
      // Two hex digits make a byte and an odd one counts as a whole byte, so both <8140> and <814>
      // give 2. White space between the digits is not counted.
      const auto bytes = static_cast<uint32_t>((digits + 1) / 2);
      // Both ends of a range pass here, so a code space that mixes <80> and <8140> has no single
      // length and gives none.
      if (any && length != bytes) return std::nullopt;
      length = bytes;
      any = true;
      open = close;
    }
    at = end + 17;
  }
  if (!any || !length || *length < 1 || *length > 4) return std::nullopt;
  return length;
}

// Clears per_glyph but does not set it, so the caller must have set it, along with the code length
// that a named encoding keeps. Names other than the Identity, UCS2 and UTF16 ones lose the flag,
// since predefined CMaps may mix codes of one and two bytes.
void read_encoding(QPDFObjectHandle encoding, FontMetrics& metrics) {
  if (encoding.isName()) {
    const std::string name = encoding.getName().substr(1);
    if (name.size() <= 1) {
      metrics.per_glyph = false;
    } else if (name.ends_with("-V")) {
      // Vertical text advances by other values than the widths read here. This case stands before
      // the Identity test, which "Identity-V" would pass too.
      metrics.vertical = true;
      metrics.per_glyph = false;
    } else if (!(name.starts_with("Identity") || contains(name, "UCS2") || contains(name, "UTF16"))) {
      metrics.per_glyph = false;
    }
    return;
  }
  if (!encoding.isStream()) {
    metrics.per_glyph = false;
    return;
  }
  Bytes content = decoded_stream_content(encoding);
  // When decoding yields nothing, the stored bytes are searched instead. If these fail as well,
  // the content stays empty, no code space is found and per_glyph is cleared.
  if (content.empty()) {
    try {
      auto raw = encoding.getRawStreamData();
      content.assign(raw->getBuffer(), raw->getBuffer() + raw->getSize());
    } catch (const std::exception&) {
    }
  }
  const auto length =
      codespace_length(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
  if (length) {
    metrics.code_length = *length;
  } else {
    metrics.per_glyph = false;
  }
  const auto wmode = number_value(encoding.getDict().getKey("/WMode"));
  if (wmode && *wmode == 1) {
    metrics.vertical = true;
    metrics.per_glyph = false;
  }
}

// "/W" mixes two forms: a first code with an array of widths, or a first code, a last code and one
// width for all between. So 10 [500 600] 20 22 700 gives 500 to code 10, 600 to 11 and 700 to 20,
// 21 and 22. A later entry overwrites an earlier one, and a number left alone at the end is
// ignored.
void read_cid_widths(QPDFObjectHandle w, FontMetrics& metrics) {
  const int count = w.getArrayNItems();
  int i = 0;
  while (i < count) {
    const uint32_t first = char_code(number_or_zero(w.getArrayItem(i)));
    if (i + 1 >= count) break;
    QPDFObjectHandle next = w.getArrayItem(i + 1);
    if (next.isArray()) {
      uint32_t code = first;
      for (QPDFObjectHandle width : next.aitems()) metrics.widths[code++] = number_or_zero(width);
      i += 2;
      continue;
    }
    const uint32_t last = char_code(number_or_zero(next));
    const float width = i + 2 < count ? number_or_zero(w.getArrayItem(i + 2)) : 1000.0f;
    // A reversed range, or one of more than 70000 codes, is skipped whole, so a single broken
    // entry cannot fill the map with millions of codes.
    if (last >= first && last - first <= 69'999) {
      // The counter has 64 bits because a 32-bit one would wrap to 0 after a last code of
      // 4294967295 and the loop would not end.
      for (uint64_t code = first; code <= last; ++code) metrics.widths[static_cast<uint32_t>(code)] = width;
    }
    i += 3;
  }
}

}  // namespace

// The two values are checked apart from each other: an "/Ascent" of 900 with a "/Descent" of 200
// gives 0.9 and the default -0.22. A missing entry reads as 0, which lies outside both ranges.
std::pair<float, float> font_ascent_descent(QPDFObjectHandle font) {
  auto descriptor = dict_get_dict(font, "/FontDescriptor");
  if (!descriptor) return {0.8f, -0.22f};
  const float a = number_or_zero(descriptor->getKey("/Ascent")) / 1000.0f;
  const float d = number_or_zero(descriptor->getKey("/Descent")) / 1000.0f;
  return {a >= 0.3f && a <= 1.5f ? a : 0.8f, d >= -0.8f && d < 0 ? d : -0.22f};
}

std::pair<std::unordered_map<uint32_t, float>, bool> font_widths(QPDFObjectHandle font) {
  std::unordered_map<uint32_t, float> widths;
  QPDFObjectHandle array = font.getKey("/Widths");
  if (!array.isArray()) return {std::move(widths), false};
  uint32_t code = font.hasKey("/FirstChar") ? char_code(number_or_zero(font.getKey("/FirstChar"))) : 0;
  // An element that is not a number still takes up its code, with width 0, so the codes after it
  // do not shift.
  for (QPDFObjectHandle width : array.aitems()) widths[code++] = number_or_zero(width);
  return {std::move(widths), array.getArrayNItems() > 0};
}

// The defaults must be set before read_encoding, which may replace the code length and clear
// per_glyph. The ascent and descent given here last only when there is no usable descendant font;
// otherwise font_ascent_descent replaces both, with its own fallbacks.
FontMetrics type0_metrics(QPDFObjectHandle font) {
  FontMetrics metrics;
  metrics.code_length = 2;
  metrics.missing_width = 1000;
  metrics.ascent = 0.88f;
  metrics.descent = -0.12f;
  metrics.per_glyph = true;
  read_encoding(font.getKey("/Encoding"), metrics);
  QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
  if (descendants.isArray() && descendants.getArrayNItems() > 0 && descendants.getArrayItem(0).isDictionary()) {
    QPDFObjectHandle cid_font = descendants.getArrayItem(0);
    if (cid_font.hasKey("/DW")) metrics.missing_width = number_or_zero(cid_font.getKey("/DW"));
    if (QPDFObjectHandle w = cid_font.getKey("/W"); w.isArray()) read_cid_widths(w, metrics);
    std::tie(metrics.ascent, metrics.descent) = font_ascent_descent(cid_font);
  }
  return metrics;
}

// An exception on a damaged font ends in the default metrics, where per_glyph is false, so nothing
// half read gets out.
FontMetrics font_metrics(QPDFObjectHandle font) {
  try {
    if (!font.isDictionary()) return FontMetrics{};
    const std::string subtype = dict_get_name(font, "/Subtype").value_or("");
    FontMetrics metrics;
    if (subtype == "Type3") {
      return type3_metrics(font);
    }
    if (subtype == "Type0") return type0_metrics(font);
    metrics = simple_metrics(font);
    std::tie(metrics.ascent, metrics.descent) = font_ascent_descent(font);
    return metrics;
  } catch (const std::exception&) {
    return FontMetrics{};
  }
}

// The offsets are byte positions with the end excluded: 00 41 42 at length 2 gives code 0x41 over
// 0 to 2 and code 0x42 over 2 to 3.
std::vector<CharCode> split_char_codes(uint32_t code_length, std::string_view bytes) {
  const size_t length = code_length == 0 ? 1 : code_length;
  std::vector<CharCode> codes;
  codes.reserve(bytes.size() / length + 1);
  for (size_t start = 0; start < bytes.size(); start += length) {
    const size_t end = std::min(bytes.size(), start + length);
    uint32_t code = 0;
    for (size_t i = start; i < end; ++i) code = (code << 8) | static_cast<uint8_t>(bytes[i]);
    codes.push_back({code, start, end});
  }
  return codes;
}
