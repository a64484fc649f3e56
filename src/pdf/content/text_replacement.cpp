#include "pdf/content/text_replacement.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "lib/unicode_text.h"
#include "pdf/content/content_geometry.h"
#include "pdf/content/operator_edits.h"
#include "pdf/content/page_census.h"
#include "pdf/fonts/font_metrics.h"
#include "pdf/fonts/type0_font.h"
#include "pdf/objects/object_readers.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/name_spelling.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/stamp/resource_names.h"

namespace {

// The narrowest a stand-in font is drawn, against its own width: a font of
// the document that measures narrower than this has widths not to be
// trusted.
constexpr float kNarrowestFit = 0.4f;

// The width the embedded font's "/W" gives the text, at size 1.
float embedded_width(const LoadedFont& font, std::string_view text) {
  // Summed as integers, so that long text gathers no rounding error: widths of 500 and 250 give
  // 0.75. A character the font has no glyph for adds nothing.
  int64_t thousandths = 0;
  for (char32_t c : decode_utf8(text)) {
    if (auto advance = glyph_advance(font, font.units_per_em, c)) thousandths += advance->width;
  }
  return static_cast<float>(thousandths) / 1000.0f;
}

// An operation known by its text alone. With op and operands empty, code that looks at op does not
// recognise it, so planned_body builds the strings it has to measure with show_items instead.
ContentOperation raw(std::string text) { return ContentOperation{.op = {}, .operands = {}, .text = std::move(text)}; }

// Components are scaled from 0..255 to 0..1, so 51 becomes 0.2. Alpha is not written, as "rg"
// takes three components.
std::string fill_color(const RgbaBytes& color) {
  return format_content_number(color.r / 255.0f) + " " + format_content_number(color.g / 255.0f) + " " +
         format_content_number(color.b / 255.0f) + " rg";
}

std::string font_size_text(const std::string& font, float size) {
  return name_spelling(font) + " " + format_content_number(size) + " Tf";
}

// "Tz" takes a percentage: a factor of 0.8 is written as 80.
std::string scaling_text(float factor) { return format_content_number(factor * 100.0f) + " Tz"; }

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
  // Searched for anywhere in the name, so that a prefix or a style suffix does not hide a symbol
  // font.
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
    // The value 4 is the Symbolic flag: flags of 32 pass, flags of 36 do not.
    if (flags.isInteger() && (flags.getIntValue() & 4) != 0) return false;
  }
  QPDFObjectHandle encoding = font.getKey("/Encoding");
  // Without an entry the font's built-in encoding applies, which is taken to be a standard one
  // because symbol fonts were turned away above.
  if (encoding.isNull()) return true;
  if (encoding.isName()) {
    return encoding.isNameAndEquals("/WinAnsiEncoding") || encoding.isNameAndEquals("/StandardEncoding") ||
           encoding.isNameAndEquals("/MacRomanEncoding");
  }
  return encoding.isDictionary() && !encoding.hasKey("/Differences");
}

// The operation showing items: a "Tj" of one string, else a "TJ", the
// strings written in hexadecimal.
ContentOperation show_items(QPDFObjectHandle items) {
  if (items.getArrayNItems() == 1 && items.getArrayItem(0).isString()) {
    QPDFObjectHandle string = items.getArrayItem(0);
    return ContentOperation{.op = "Tj", .operands = {string}, .text = string.unparseBinary() + " Tj"};
  }
  std::string text = "[";
  bool number_before = false;
  for (QPDFObjectHandle item : items.getArrayAsVector()) {
    // Whatever is not a string is read as a number, so the array may hold nothing but strings and
    // numbers.
    const bool number = !item.isString();
    // Only two numbers in a row need a space, since strings bring their own delimiters: [<41>-20
    // 30<42>].
    if (number && number_before) text += ' ';
    text += number ? format_content_number(static_cast<float>(item.getNumericValue())) : item.unparseBinary();
    number_before = number;
  }
  return ContentOperation{.op = "TJ", .operands = {items}, .text = text + "] TJ"};
}

// Highest byte first, as codes stand in a string: 0x0123 with length 2 gives the bytes 01 23. The
// loop tests k before lowering it, so the unsigned counter ends cleanly at 0.
std::string code_bytes(uint32_t code, uint32_t length) {
  std::string bytes;
  for (uint32_t k = length; k-- > 0;) bytes.push_back(static_cast<char>((code >> (8 * k)) & 0xFF));
  return bytes;
}

}  // namespace

// The characters of all runs are gathered per font first, so that each font is embedded once
// however many runs use it. Fonts added before a later one fails stay in the document, as nothing
// here takes them out.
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
      // Candidates are tested against the page's own fonts, so that no existing resource is
      // replaced. They carry no slash; it is added for the resource key and for the name the runs
      // keep.
      const std::string name = process_resource_namer().unique_name(
          "QvF", [&](const std::string& candidate) { return page_resource_has(page, "/Font", candidate); });
      // Fetched by number and generation, so that the resource entry refers to the embedded object
      // instead of holding a copy.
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
    // The last value counts characters, one glyph for each; planned_body needs it to add the
    // character spacing to a run's width.
    shown.push_back({names[run.font.get()], glyph_hex_string(*run.font, run.text),
                     embedded_width(*run.font, run.text), decode_utf8(run.text).size()});
  }
  return shown;
}

// The body has to bring the text position back to where it began. The old advance is added after
// it, so in a reader where "Q" does not restore the position, a body ending 30 units on would push
// the following text 30 units too far.
Result<OperationsChange> show_instead(const std::vector<OperationView>& operations, const DrawnObject& object,
                                      const std::vector<ContentOperation>& body, QPDFObjectHandle fonts,
                                      bool several_fonts) {
  if (object.kind != DrawnKind::text || !object.in_text_block) {
    return fail(unsafe_edit_error("the text is shown outside a text block"));
  }
  // The old text goes as a delete takes it; the new text is drawn at the
  // place of the operations that end it.
  auto change = delete_drawn_object(operations, object, fonts);
  if (!change) return fail(std::move(change.error()));
  // delete_drawn_object put the line move first and the advance last.
  std::vector<ContentOperation>& in_place = change->replacement;
  std::optional<ContentOperation> advance;
  // Taken off here and put back behind the new body, so that the text after this one keeps its
  // place. Without a "TJ" at the end there is no advance to keep.
  if (!in_place.empty() && in_place.back().op == "TJ") {
    advance = std::move(in_place.back());
    in_place.pop_back();
  }
  // After the "T*" of a quote operator.
  for (ContentOperation& op : enclosed_line({}, body, several_fonts)) in_place.push_back(std::move(op));
  if (advance) in_place.push_back(std::move(*advance));
  return change;
}

// Chooses between two forms. When later text starts where this one ends, the text goes through
// resized_body at its unchanged size, which adds the colour and the move back; otherwise wrapping
// the showing operation in "q" and "Q" is enough. The index must lie within drawing.objects.
Result<OperationsChange> recoloured(const PageDrawing& drawing, size_t index, const RgbaBytes& color) {
  const DrawnObject& object = drawing.objects[index];
  if (object.advance_used) {
    // "Q" gives back the text position in some readers (PDFium) and not in
    // others: the text is shown and moved back inside "q" ... "Q", and
    // moved on by its advance after it, as a new size is.
    auto body = resized_body(drawing, index, object.text_state.size, color);
    if (!body) return fail(unsafe_edit_error("the text after this one starts where it ends"));
    return show_instead(drawing.operations, object, *body, drawing.fonts);
  }
  // Covers the showing operation alone; end is one past the last operation replaced.
  OperationsChange change{.first = object.last, .end = object.last + 1, .replacement = {}};
  const ContentOperation show = owned_operation(drawing.operations[object.last]);
  // The line move and the spacing a quote operator sets stay outside, so
  // that they last as they did.
  std::vector<ContentOperation>& out = change.replacement;
  // For a ' operator the result is "T*", "q", the colour, the string and "Q". With the "T*"
  // inside, "Q" could undo the line move in some readers.
  out = line_move_of(show);
  out.push_back(raw("q"));
  out.push_back(raw(fill_color(color)));
  out.push_back(shown_string(show));
  out.push_back(raw("Q"));
  return change;
}

// Sets the colour and the spacing of own before the first string of body, so that both hold for
// all of it.
std::vector<ContentOperation> in_several_fonts(const std::optional<RgbaBytes>& color, const TextShowState& own,
                                               std::vector<ContentOperation> body) {
  std::vector<ContentOperation> out;
  if (color) out.push_back(raw(fill_color(*color)));
  for (ContentOperation& op : line_spacing(own)) out.push_back(std::move(op));
  for (ContentOperation& op : body) out.push_back(std::move(op));
  return out;
}

// The colour goes in front of the line's body, inside what enclosed_line puts around it, so that
// it does not reach the text that follows. The line's close is itself replaced, hence the + 1.
OperationsChange recoloured_line(const std::vector<OperationView>& operations, const RetypedLine& line,
                                 const RgbaBytes& color) {
  std::vector<ContentOperation> body = line_body(operations, line);
  body.insert(body.begin(), raw(fill_color(color)));
  return OperationsChange{.first = line.open,
                          .end = line.close + 1,
                          .replacement = enclosed_line(line_prefix(operations, line, true), body, true)};
}

FontDescription font_description(QPDFObjectHandle font) {
  FontDescription description;
  if (!font.isDictionary()) return description;
  description.base_name = dict_get_name(font, "/BaseFont").value_or("");
  std::optional<QPDFObjectHandle> descriptor = dict_get_dict(font, "/FontDescriptor");
  if (auto descendants = dict_get_resolved(font, "/DescendantFonts");
      descendants && descendants->isArray() && descendants->getArrayNItems() > 0) {
    QPDFObjectHandle descendant = descendants->getArrayItem(0);
    // A composite font keeps its descriptor in its descendant, so the descendant's answer replaces
    // the outer one, even when it is none.
    if (descendant.isDictionary()) descriptor = dict_get_dict(descendant, "/FontDescriptor");
  }
  if (!descriptor) return description;
  if (description.base_name.empty()) description.base_name = dict_get_name(*descriptor, "/FontName").value_or("");
  description.flags = static_cast<int>(dict_get_number(*descriptor, "/Flags").value_or(0));
  // Weight and angle stay optional, so that a missing entry can be told from a 0.
  description.weight = dict_get_number(*descriptor, "/FontWeight");
  description.italic_angle = dict_get_number(*descriptor, "/ItalicAngle");
  return description;
}

float fitted_scale(const std::vector<ShownPiece>& pieces, const FontMetrics& metrics,
                   const std::vector<SharedFont>& fonts) {
  float own = 0, stand_in = 0;
  for (const ShownPiece& piece : pieces) {
    // Only a code standing for exactly one character has a counterpart to compare with; a
    // ligature's code has none.
    if (piece.kind != ShownPiece::Kind::code || piece.foreign || piece.characters.size() != 1) continue;
    const char32_t c = piece.characters[0];
    if (is_white_space(c)) continue;
    // The first font in the list that has the glyph is the one measured, so the order of fonts
    // matters.
    auto font = std::ranges::find_if(fonts, [c](const SharedFont& f) { return has_glyph(*f, c); });
    if (font == fonts.end()) continue;
    auto advance = glyph_advance(**font, (*font)->units_per_em, c);
    const float width = metrics.width_of(piece.code);
    // Written as !(width > 0) so that a NaN is turned away as well. Both sums skip the character
    // together, which keeps them comparable.
    if (!advance || advance->width <= 0 || !(width > 0)) continue;
    own += width;
    stand_in += static_cast<float>(advance->width) / 1000.0f;
  }
  if (!(own > 0) || !(stand_in > 0)) return 1;
  return std::clamp(own / stand_in, kNarrowestFit, 1.0f);
}

// Here fitted is the width at the current fit and rest the width that does not shrink. With fit 1,
// fitted 100, rest 50 and widest 130, the 80 left give 0.8. The lower bound is 0.4, or fit itself
// if already smaller, so the result never exceeds fit but the text can still pass widest: a widest
// of 60 asks for 0.1 and gets 0.4.
float fit_within(float fit, float fitted, float rest, std::optional<float> widest) {
  if (!widest || !(fitted > 0) || !(fitted + rest > *widest)) return fit;
  return std::clamp(fit * (*widest - rest) / fitted, std::min(fit, kNarrowestFit), fit);
}

std::vector<ContentOperation> system_font_body(const std::vector<ShownRun>& runs, const TextShowState& state,
                                               float size, float fit, const std::optional<RgbaBytes>& color,
                                               std::optional<float> widest) {
  float natural = 0;
  for (const ShownRun& run : runs) natural += run.width * size * state.horizontal_scale;
  // Here natural is the width before any narrowing, so it is multiplied by fit to give the width
  // fit_within expects.
  fit = fit_within(fit, natural * fit, 0, widest);
  std::vector<ContentOperation> body;
  if (color) body.push_back(raw(fill_color(*color)));
  // Spacing is set to 0 because the widths summed here leave it out; spacing left over from the
  // old text would make the move back too short.
  body.push_back(raw("0 Tc 0 Tw " + scaling_text(state.horizontal_scale * fit)));
  float width = 0;
  for (const ShownRun& run : runs) {
    body.push_back(raw(font_size_text(run.resource, size) + " " + run.operand + " Tj"));
    width += run.width * size;
  }
  // Back to where the new text started, so that the text position after
  // "Q" is the same whether or not "Q" restores it.
  if (!runs.empty() && size != 0) body.push_back(raw("[" + format_content_number(width * 1000.0f / size) + "] TJ"));
  return body;
}

// Shows the old string again at another size. The advance is measured with the new size in state,
// so that the move back cancels exactly what the string adds; if it cannot be measured there is no
// body.
std::optional<std::vector<ContentOperation>> resized_body(const PageDrawing& drawing, size_t index, float size,
                                                          const std::optional<RgbaBytes>& color) {
  const DrawnObject& edited = drawing.objects[index];
  TextShowState state = edited.text_state;
  state.size = size;
  const ContentOperation shown = shown_string(owned_operation(drawing.operations[edited.last]));
  auto advance = shown_advance(shown, state, drawing.fonts);
  auto back = advance ? advance_only(-*advance, state) : std::nullopt;
  if (!back) return std::nullopt;
  std::vector<ContentOperation> body;
  if (color) body.push_back(raw(fill_color(*color)));
  body.push_back(raw(font_size_text(state.font, size)));
  body.push_back(shown);
  body.push_back(*back);
  return body;
}

std::optional<std::vector<ContentOperation>> planned_body(const PageDrawing& drawing, size_t index,
                                                          const std::vector<PlannedPiece>& plan,
                                                          const std::vector<std::vector<ShownRun>>& foreign_runs,
                                                          float size, float fit, const std::optional<RgbaBytes>& color,
                                                          const std::optional<PlanFont>& font,
                                                          std::optional<float> widest) {
  const DrawnObject& edited = drawing.objects[index];
  QPDFObjectHandle fonts = drawing.fonts;
  // With no font given, the text's own font must be in the resources, as both its name and its
  // widths are used.
  if (!font && (!fonts.isDictionary() || !fonts.hasKey(edited.text_state.font))) return std::nullopt;
  const FontMetrics metrics = font ? font->metrics : font_metrics(fonts.getKey(edited.text_state.font));
  TextShowState state = edited.text_state;
  state.size = size;
  if (font) state.font = font->resource;

  std::vector<ContentOperation> body;
  if (color) body.push_back(raw(fill_color(*color)));
  body.push_back(raw(font_size_text(state.font, size)));
  float advance = 0;
  float foreign_advance = 0;  // of the foreign pieces, at fit
  QPDFObjectHandle items = QPDFObjectHandle::newArray();
  std::string bytes;
  bool measured = true;
  auto end_string = [&]() {
    if (!bytes.empty()) items.appendItem(QPDFObjectHandle::newString(bytes));
    bytes.clear();
  };
  auto show = [&]() {
    end_string();
    // Nothing has collected when the plan starts with a foreign piece or has two in a row.
    if (items.getArrayNItems() == 0) return;
    ContentOperation op = show_items(items);
    auto shown = shown_advance(op, state, metrics);
    measured = measured && shown.has_value();
    advance += shown.value_or(0);
    body.push_back(std::move(op));
    // A new array instead of emptying the old one, which the operation just added still refers to.
    items = QPDFObjectHandle::newArray();
  };
  size_t foreign = 0;
  for (const PlannedPiece& piece : plan) {
    switch (piece.kind) {
      case PlannedPiece::Kind::code:
        // Each code is written in as many bytes as the font reads: in a two-byte font code 5
        // becomes 00 05.
        bytes += code_bytes(piece.code, metrics.code_length);
        break;
      case PlannedPiece::Kind::adjustment:
        end_string();
        items.appendItem(QPDFObjectHandle::newReal(piece.adjustment, 3));
        break;
      case PlannedPiece::Kind::foreign: {
        show();
        if (foreign >= foreign_runs.size()) return std::nullopt;
        const float scaling = state.horizontal_scale * fit;
        if (fit != 1) body.push_back(raw(scaling_text(scaling)));
        for (const ShownRun& run : foreign_runs[foreign]) {
          body.push_back(raw(font_size_text(run.resource, size) + " " + run.operand + " Tj"));
          // Unlike in system_font_body the character spacing stays in force here and is counted
          // per glyph: width 1.5 at size 10 with 3 glyphs, spacing 0.5 and scaling 0.8 advances
          // (15 + 1.5) * 0.8 = 13.2.
          foreign_advance += (run.width * size + state.char_spacing * static_cast<float>(run.glyphs)) * scaling;
        }
        body.push_back(raw(font_size_text(state.font, size)));
        if (fit != 1) body.push_back(raw(scaling_text(state.horizontal_scale)));
        ++foreign;
        break;
      }
    }
  }
  // Writes out the codes after the last foreign piece, which no later piece would trigger.
  show();
  if (!measured) return std::nullopt;
  // Narrower stand-ins where the text would reach too far on its line.
  if (const float narrower = fit_within(fit, foreign_advance, advance, widest); narrower < fit) {
    // Built anew from the start, because the "Tz" operations already in body and foreign_advance
    // both hold the old fit.
    return planned_body(drawing, index, plan, foreign_runs, size, narrower, color, font);
  }
  // By now the font's own size and horizontal scale are in force again, which is why state fits
  // this move.
  auto back = advance_only(-(advance + foreign_advance), state);
  if (!back) return std::nullopt;
  body.push_back(*back);
  return body;
}

bool has_foreign_pieces(const std::vector<PlannedPiece>& plan) {
  return std::ranges::any_of(plan, [](const PlannedPiece& piece) { return piece.kind == PlannedPiece::Kind::foreign; });
}

// Tells whether the page's font numbers its glyphs as the first of fonts does. With Identity-H a
// code is the CID itself, so it can be compared with a glyph number directly. One character that
// differs rules the font out.
std::optional<SharedFont> same_program(QPDFObjectHandle font, const FontMetrics& metrics,
                                       const std::vector<ShownPiece>& pieces, const std::vector<SharedFont>& fonts) {
  if (fonts.empty() || metrics.code_length != 2 || !font.isDictionary() ||
      !font.getKey("/Subtype").isNameAndEquals("/Type0") || !font.getKey("/Encoding").isNameAndEquals("/Identity-H")) {
    return std::nullopt;
  }
  size_t matched = 0;
  for (const ShownPiece& piece : pieces) {
    if (piece.kind != ShownPiece::Kind::code) continue;
    // A code for several characters, or for none, has no single glyph to compare.
    if (piece.characters.size() != 1) return std::nullopt;
    auto advance = glyph_advance(*fonts.front(), fonts.front()->units_per_em, piece.characters[0]);
    // White space the system font has no glyph for proves nothing either way, so it neither counts
    // nor rules the font out.
    if (is_white_space(piece.characters[0]) && !advance) continue;
    // The same glyph, as wide as the font's own widths say (within their rounding).
    if (!advance || advance->glyph != piece.code ||
        std::fabs(metrics.width_of(piece.code) * 1000 - static_cast<float>(advance->width)) > 1.5f) {
      return std::nullopt;
    }
    ++matched;
  }
  // Text without a single compared glyph is no evidence that the fonts agree.
  if (matched == 0) return std::nullopt;
  return fonts.front();
}

// Widths are keyed by glyph number in thousandths. A character without a glyph gets no entry, and
// missing_width is 0, so characters has to list all that will be measured.
FontMetrics subset_metrics(const LoadedFont& font, std::u32string_view characters) {
  FontMetrics metrics;
  metrics.code_length = 2;
  metrics.per_glyph = true;
  metrics.missing_width = 0;
  for (char32_t c : characters) {
    if (auto advance = glyph_advance(font, font.units_per_em, c)) {
      metrics.widths[advance->glyph] = static_cast<float>(advance->width);
    }
  }
  return metrics;
}

// Learns codes from text already read in this font, then adds plain ASCII where the encoding
// allows it. The returned function shares ownership of the map and the metrics, so it stays valid
// after this call returns.
CodeLookup own_font_codes(const PageDrawing& drawing, const std::string& font,
                          const std::vector<std::pair<size_t, std::vector<ShownPiece>>>& read_pieces) {
  QPDFObjectHandle fonts = drawing.fonts;
  if (!fonts.isDictionary() || !fonts.hasKey(font)) return [](char32_t) { return std::optional<uint32_t>(); };
  QPDFObjectHandle dictionary = fonts.getKey(font);
  auto metrics = std::make_shared<const FontMetrics>(font_metrics(dictionary));
  auto codes = std::make_shared<std::map<char32_t, uint32_t>>();
  std::set<char32_t> ambiguous;
  for (const auto& [j, pieces] : read_pieces) {
    if (j >= drawing.objects.size() || drawing.objects[j].text_state.font != font) continue;
    for (const ShownPiece& piece : pieces) {
      if (piece.kind != ShownPiece::Kind::code || piece.foreign || piece.characters.size() != 1) continue;
      auto [at, added] = codes->emplace(piece.characters[0], piece.code);
      // Two codes for one character may draw different glyphs, so neither is used. They are erased
      // only after the loop, since erasing at once would let a third occurrence put the character
      // back.
      if (!added && at->second != piece.code) ambiguous.insert(piece.characters[0]);
    }
  }
  for (char32_t c : ambiguous) codes->erase(c);
  if (metrics->code_length == 1 && shows_ascii_as_coded(dictionary)) {
    for (char32_t c = 32; c < 127; ++c) {
      // The character serves as its own code. A code learnt from the page wins, as emplace leaves
      // an existing entry alone, and ambiguous characters are not let back in.
      if (!ambiguous.contains(c)) codes->emplace(c, c);
    }
  }
  return [codes, metrics](char32_t c) -> std::optional<uint32_t> {
    auto found = codes->find(c);
    // A code the font gives no width draws its glyph over the next one.
    if (found == codes->end() || !(metrics->width_of(found->second) > 0)) return std::nullopt;
    return found->second;
  };
}
