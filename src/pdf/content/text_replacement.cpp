#include "pdf/content/text_replacement.h"

#include <map>
#include <set>

#include "lib/unicode_text.h"
#include "pdf/content/content_geometry.h"
#include "pdf/content/operator_edits.h"
#include "pdf/content/page_census.h"
#include "pdf/fonts/font_metrics.h"
#include "pdf/fonts/type0_font.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/redact/metrics/pdf_font_metrics.h"
#include "pdf/rewrite/name_spelling.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/stamp/resource_names.h"

namespace {

// The width the embedded font's "/W" gives the text, at size 1.
float embedded_width(const LoadedFont& font, std::string_view text) {
  int64_t thousandths = 0;
  for (char32_t c : decode_utf8(text)) {
    if (auto advance = glyph_advance(font, font.units_per_em, c)) thousandths += advance->width;
  }
  return static_cast<float>(thousandths) / 1000.0f;
}

ContentOperation raw(std::string text) { return ContentOperation{.op = {}, .operands = {}, .text = std::move(text)}; }

// The strings a text-showing operation shows.
std::vector<QPDFObjectHandle> shown_strings(const ContentOperation& show) {
  if (show.operands.empty()) return {};
  QPDFObjectHandle last = show.operands.back();
  if (!last.isArray()) return last.isString() ? std::vector<QPDFObjectHandle>{last} : std::vector<QPDFObjectHandle>{};
  std::vector<QPDFObjectHandle> strings;
  for (QPDFObjectHandle item : last.getArrayAsVector()) {
    if (item.isString()) strings.push_back(item);
  }
  return strings;
}

std::string fill_color(const RgbaBytes& color) {
  return format_content_number(color.r / 255.0f) + " " + format_content_number(color.g / 255.0f) + " " +
         format_content_number(color.b / 255.0f) + " rg";
}

// A simple font the viewer supplies itself (not embedded, so no glyph is
// missing) whose codes 32 to 126 show the ASCII characters of the same
// codes: a standard encoding without differences, and not a symbol font.
bool shows_ascii_as_coded(QPDFObjectHandle font) {
  if (!font.isDictionary()) return false;
  QPDFObjectHandle subtype = font.getKey("/Subtype");
  if (!subtype.isNameAndEquals("/Type1") && !subtype.isNameAndEquals("/TrueType") &&
      !subtype.isNameAndEquals("/MMType1")) {
    return false;
  }
  QPDFObjectHandle base = font.getKey("/BaseFont");
  if (base.isName() && (base.getName().find("Symbol") != std::string::npos ||
                        base.getName().find("Dingbats") != std::string::npos)) {
    return false;
  }
  QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
  if (descriptor.isDictionary()) {
    for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
      if (descriptor.hasKey(key)) return false;
    }
    QPDFObjectHandle flags = descriptor.getKey("/Flags");
    if (flags.isInteger() && (flags.getIntValue() & 4) != 0) return false;
  }
  QPDFObjectHandle encoding = font.getKey("/Encoding");
  if (encoding.isNull()) return true;
  if (encoding.isName()) {
    return encoding.isNameAndEquals("/WinAnsiEncoding") || encoding.isNameAndEquals("/StandardEncoding") ||
           encoding.isNameAndEquals("/MacRomanEncoding");
  }
  return encoding.isDictionary() && !encoding.hasKey("/Differences");
}

// The gap a word space leaves where a font has no code for it, in
// thousandths of the font size: a third of an em, the space of common text
// fonts.
constexpr double kWordSpaceThousandths = 333;

// The characters PDFium reads from a text, one for each of its count codes:
// as read; without the white space it reads after the last code; or, for a
// text whose words stand apart by gaps alone, without any white space.
// None when neither lines up.
std::optional<std::u32string> characters_of_codes(std::u32string characters, size_t count) {
  if (characters.size() == count) return characters;
  while (characters.size() > count && !characters.empty() && is_white_space(characters.back())) characters.pop_back();
  if (characters.size() == count) return characters;
  std::u32string visible;
  for (char32_t c : characters) {
    if (!is_white_space(c)) visible.push_back(c);
  }
  if (visible.size() == count) return visible;
  return std::nullopt;
}

// The operation showing items: a "Tj" of one string, else a "TJ", the
// strings written in hexadecimal.
std::string show_items_text(QPDFObjectHandle items) {
  if (items.getArrayNItems() == 1) return items.getArrayItem(0).unparseBinary() + " Tj";
  std::string text = "[";
  for (QPDFObjectHandle item : items.getArrayAsVector()) {
    text += item.isString() ? item.unparseBinary() : format_content_number(static_cast<float>(item.getNumericValue()));
  }
  return text + "] TJ";
}

}  // namespace

Result<std::vector<ShownRun>> embed_runs(ObjectDocument& document, QPDFObjectHandle page,
                                         const std::vector<FontRun>& runs) {
  std::map<const LoadedFont*, CharacterSet> characters;
  for (const FontRun& run : runs) {
    for (char32_t c : decode_utf8(run.text)) characters[run.font.get()].insert(c);
  }
  std::map<const LoadedFont*, std::string> names;
  for (const auto& [font, set] : characters) {
    auto embedded = embed_type0_font(document, *font, set);
    if (!embedded) return fail(std::move(embedded.error()));
    auto named = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<std::string> {
      const std::string name = process_resource_namer().unique_name(
          "QvF", [&](const std::string& candidate) { return page_resource_has(page, "/Font", candidate); });
      QPDFObjectHandle reference =
          document.qpdf().getObject(static_cast<int>(embedded->number), embedded->generation);
      if (auto set_ = set_page_resource(page, "/Font", "/" + name, reference); !set_) {
        return fail(std::move(set_.error()));
      }
      return "/" + name;
    });
    if (!named) return fail(std::move(named.error()));
    names[font] = *named;
  }
  std::vector<ShownRun> shown;
  for (const FontRun& run : runs) {
    shown.push_back({names[run.font.get()], glyph_hex_string(*run.font, run.text), embedded_width(*run.font, run.text)});
  }
  return shown;
}

Result<std::vector<ContentOperation>> show_instead(const std::vector<ContentOperation>& operations,
                                                   const DrawnObject& object, const std::vector<ContentOperation>& body,
                                                   QPDFObjectHandle fonts) {
  if (object.kind != DrawnKind::text || !object.in_text_block) {
    return fail(unsafe_edit_error("the text is shown outside a text block"));
  }
  // The old text goes as a delete takes it; the new text is drawn at the
  // place of the operations that end it.
  auto without = delete_drawn_object(operations, object, fonts);
  if (!without) return fail(std::move(without.error()));
  const size_t removed_from = object.last;
  const size_t kept_after = operations.size() - object.last - 1;
  const size_t replacement_end = without->size() - kept_after;
  // delete_drawn_object put the line move first and the advance last.
  std::vector<ContentOperation> out(without->begin(), without->begin() + static_cast<long>(removed_from));
  std::vector<ContentOperation> in_place(without->begin() + static_cast<long>(removed_from),
                                         without->begin() + static_cast<long>(replacement_end));
  std::optional<ContentOperation> advance;
  if (!in_place.empty() && in_place.back().op == "TJ") {
    advance = in_place.back();
    in_place.pop_back();
  }
  out.insert(out.end(), in_place.begin(), in_place.end());  // "T*" of a quote operator
  out.push_back(raw("q"));
  out.insert(out.end(), body.begin(), body.end());
  out.push_back(raw("Q"));
  if (advance) out.push_back(std::move(*advance));
  out.insert(out.end(), without->begin() + static_cast<long>(replacement_end), without->end());
  return out;
}

std::vector<ContentOperation> system_font_body(const std::vector<ShownRun>& runs, float size,
                                               const std::optional<RgbaBytes>& color) {
  std::vector<ContentOperation> body;
  if (color) body.push_back(raw(fill_color(*color)));
  body.push_back(raw("0 Tc 0 Tw 100 Tz 0 Ts 0 Tr"));
  float width = 0;
  for (const ShownRun& run : runs) {
    body.push_back(raw(run.resource + " " + format_content_number(size) + " Tf " + run.operand + " Tj"));
    width += run.width * size;
  }
  // Back to where the new text started, so that the text position after
  // "Q" is the same whether or not "Q" restores it.
  if (!runs.empty() && size != 0) body.push_back(raw("[" + format_content_number(width * 1000.0f / size) + "] TJ"));
  return body;
}

std::optional<std::vector<ContentOperation>> own_font_body(const PageDrawing& drawing, const PageCensus& listed,
                                                           size_t index, std::string_view text, float size,
                                                           const std::optional<RgbaBytes>& color) {
  const DrawnObject& edited = drawing.objects[index];
  QPDFObjectHandle fonts = drawing.fonts;
  if (!fonts.isDictionary() || !fonts.hasKey(edited.text_state.font)) return std::nullopt;
  const FontMetrics metrics = font_metrics(fonts.getKey(edited.text_state.font));
  if (!metrics.per_glyph || metrics.vertical) return std::nullopt;

  // Which code shows which character, from the texts in this font.
  std::map<char32_t, uint32_t> codes;
  std::set<char32_t> ambiguous;
  for (size_t j = 0; j < drawing.objects.size() && j < listed.size(); ++j) {
    const DrawnObject& other = drawing.objects[j];
    if (other.kind != DrawnKind::text || other.text_state.font != edited.text_state.font) continue;
    std::vector<uint32_t> shown;
    for (QPDFObjectHandle item : shown_strings(drawing.operations[other.last])) {
      for (const CharCode& code : split_char_codes(metrics.code_length, item.getStringValue())) {
        shown.push_back(code.code);
      }
    }
    auto characters = characters_of_codes(decode_utf8(listed[j].text), shown.size());
    if (!characters) continue;
    for (size_t k = 0; k < shown.size(); ++k) {
      auto [at, added] = codes.emplace((*characters)[k], shown[k]);
      if (!added && at->second != shown[k]) ambiguous.insert((*characters)[k]);
    }
  }
  if (metrics.code_length == 1 && shows_ascii_as_coded(fonts.getKey(edited.text_state.font))) {
    for (char32_t c = 32; c < 127; ++c) codes.emplace(c, c);
  }
  auto coded = [&](char32_t c) { return codes.contains(c) && !ambiguous.contains(c); };

  // The text as "TJ" items: strings of codes, and for white space the font
  // has no code for, a gap of a word space (as typesetters that never show
  // a space character leave one). White space at the end with no code is
  // left out: it shows nothing, and the text position is put back anyway.
  std::u32string characters = decode_utf8(text);
  while (!characters.empty() && is_white_space(characters.back()) && !coded(characters.back())) characters.pop_back();
  QPDFObjectHandle items = QPDFObjectHandle::newArray();
  std::string bytes;
  for (char32_t c : characters) {
    if (coded(c)) {
      for (uint32_t k = metrics.code_length; k-- > 0;) bytes.push_back(static_cast<char>((codes[c] >> (8 * k)) & 0xFF));
      continue;
    }
    if (!is_white_space(c)) return std::nullopt;
    if (!bytes.empty()) items.appendItem(QPDFObjectHandle::newString(bytes));
    bytes.clear();
    items.appendItem(QPDFObjectHandle::newReal(-kWordSpaceThousandths, 0));
  }
  if (!bytes.empty()) items.appendItem(QPDFObjectHandle::newString(bytes));
  if (items.getArrayNItems() == 0) return std::nullopt;

  TextShowState state = edited.text_state;
  state.size = size;
  const ContentOperation shown{.op = "TJ", .operands = {items}, .text = {}};
  auto advance = shown_advance(shown, state, fonts);
  auto back = advance ? advance_only(-*advance, state) : std::nullopt;
  if (!back) return std::nullopt;
  std::vector<ContentOperation> body;
  if (color) body.push_back(raw(fill_color(*color)));
  body.push_back(raw(name_spelling(edited.text_state.font) + " " + format_content_number(size) + " Tf"));
  body.push_back(raw(show_items_text(items)));
  body.push_back(*back);
  return body;
}
