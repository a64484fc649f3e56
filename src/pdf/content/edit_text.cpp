// Editing a text object: the old text-showing operation makes way for the
// new text, drawn from the same text position, size and orientation; no
// other operation of the page changes. What the new text keeps of the old
// keeps its codes and spacing; new characters take the object's own font
// where the page shows it has them, and the others fonts of the system that
// keep the font's look. Should the new text not read back as written, the
// whole text is drawn in those system fonts instead. The new page is
// compared with the old one before it is kept.

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "lib/unicode_text.h"
#include "pdf/content/content_edits.h"
#include "pdf/content/content_page.h"
#include "pdf/content/line_room.h"
#include "pdf/content/operator_edits.h"
#include "pdf/content/page_census.h"
#include "pdf/content/page_operations.h"
#include "pdf/content/page_rewrite.h"
#include "pdf/content/read_pieces.h"
#include "pdf/content/retyped_lines.h"
#include "pdf/content/text_object_info.h"
#include "pdf/content/text_replacement.h"
#include "pdf/document/documents.h"
#include "pdf/engine/system_font_info.h"
#include "pdf/fonts/font_metrics.h"
#include "pdf/fonts/replacement_fonts.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"

namespace {

// The gap a new word space leaves where the font has no code for it and the
// text shows no gap to copy, in thousandths of the font size: a third of an
// em, the space of common text fonts.
constexpr float kWordSpaceThousandths = 333;

// The edited object as it was before the change.
struct EditedText {
  float unscaled_size = 0;
  float vertical_scale = 0;
  std::optional<RgbaBytes> fill;
  std::optional<AffineMatrix> matrix;
};

Result<EditedText> read_edited_text(const PdfiumApi& api, FPDF_PAGE page, uint32_t index) {
  auto object = page_object_at(api, page, index);
  if (!object) return fail(std::move(object.error()));
  if (api.FPDFPageObj_GetType(*object) != kFpdfPageObjText) return fail(command_error("NOT_TEXT"));
  auto matrix = page_object_matrix(api, *object);
  return EditedText{text_object_font_size(api, *object), text_object_vertical_scale(api, *object),
                    page_object_fill(api, *object),
                    matrix ? std::optional<AffineMatrix>(*matrix) : std::nullopt};
}

// How far the text drawn by the objects [first, end) of census, from the
// origin of the one at start, may reach on its line (reach_before), none
// without a next text there.
std::optional<float> reach_on_line(const PdfiumApi& api, FPDF_PAGE page, const PageCensus& census, size_t start,
                                   size_t first, size_t end) {
  auto edited = read_edited_text(api, page, static_cast<uint32_t>(start));
  if (!edited || !edited->matrix) return std::nullopt;
  auto next = next_text_on_line(census, first, end, *edited->matrix, edited->unscaled_size);
  if (!next) return std::nullopt;
  auto object = page_object_at(api, page, static_cast<uint32_t>(*next));
  if (!object) return std::nullopt;
  auto origin = page_object_matrix(api, *object);
  if (!origin) return std::nullopt;
  return reach_before(*edited->matrix, edited->unscaled_size, origin->e, origin->f);
}

// The text as drawn, a line-end hyphen as PDFium reads it shown as "-".
std::u32string drawn_text(std::string_view text) {
  std::u32string characters = decode_utf8(text);
  for (char32_t& c : characters) c = drawn_character(c);
  return characters;
}

// The text without white space (PDFium may add or drop blanks between
// objects).
std::u32string visible_characters(std::u32string_view text) {
  std::u32string out;
  for (char32_t c : text) {
    if (!is_white_space(c)) out.push_back(drawn_character(c));
  }
  return out;
}

std::u32string trimmed(std::u32string_view text) {
  size_t first = 0, end = text.size();
  while (first < end && is_white_space(text[first])) ++first;
  while (end > first && is_white_space(text[end - 1])) --end;
  return std::u32string(text.substr(first, end - first));
}

// How the new text is drawn.
enum class Drawing {
  own_font,  // in the object's own codes where it can, other fonts for the rest
  stand_in,  // wholly in system fonts that keep the font's look
};

// What an edit asks, with the new text as drawn.
struct Asked {
  std::u32string text;
  float scale = 1;  // of the font size
  std::optional<RgbaBytes> color;
  // The page's objects before the edit, for the room the new text has on
  // its line before the next text there.
  const PageCensus* census = nullptr;
};

// The edited text's codes with the characters the page's text reader
// takes from them, and the same for every object of the page in its own
// font. The edited text is one object's, or a retyped line's objects' one
// after the other, those in other fonts than its own foreign.
struct ReadFont {
  std::vector<ShownPiece> pieces;
  bool pieces_read = false;
  // The text the reader takes from the edited text, blanks it generates
  // included.
  std::u32string text;
  std::vector<std::pair<size_t, std::vector<ShownPiece>>> same_font;
};

// The edited text is drawn by the objects [first, end), its own font is
// font (a "/Font" name); page is the open document's page, loaded.
Result<ReadFont> read_own_font(const PdfiumApi& api, FPDF_PAGE page, const PageDrawing& drawing,
                               const std::string& font, size_t first, size_t end) {
  std::vector<size_t> indices;
  for (size_t j = 0; j < drawing.objects.size(); ++j) {
    const DrawnObject& object = drawing.objects[j];
    if ((j >= first && j < end) || (object.kind == DrawnKind::text && object.text_state.font == font)) {
      indices.push_back(j);
    }
  }
  const auto read = objects_read_characters(api, page, indices);
  const std::vector<ReadPieces> pieces = read_object_pieces(drawing, indices, read);
  ReadFont result;
  result.pieces_read = true;
  for (size_t k = 0; k < indices.size(); ++k) {
    const bool own = drawing.objects[indices[k]].text_state.font == font;
    if (indices[k] >= first && indices[k] < end) {
      for (const ReadCharacter& c : read[k]) {
        if (c.c != 0) result.text.push_back(c.c);
      }
      result.pieces_read = result.pieces_read && pieces[k].lined_up;
      for (ShownPiece piece : pieces[k].pieces) {
        piece.foreign = !own;
        result.pieces.push_back(std::move(piece));
      }
    }
    if (own && pieces[k].lined_up) result.same_font.emplace_back(indices[k], pieces[k].pieces);
  }
  return result;
}

// The adjustment a new word space takes: the one that makes the first gap
// of the text, else a third of an em.
float new_word_gap(const std::vector<ShownPiece>& pieces) {
  float pending = 0;
  for (const ShownPiece& piece : pieces) {
    if (piece.kind == ShownPiece::Kind::adjustment) pending += piece.adjustment;
    if (piece.kind == ShownPiece::Kind::gap && pending < 0) return pending;
    if (piece.kind != ShownPiece::Kind::adjustment) pending = 0;
  }
  return -kWordSpaceThousandths;
}

std::vector<SharedFont> stand_in_fonts(QPDFObjectHandle font) {
  return replacement_fonts(font_look(font_description(font)), installed_font_faces());
}

// When the object's font is a subset of a system font as this program
// embeds them (its codes the font's glyph ids), the body showing the new
// text in a new subset of that font that also holds the characters the old
// one lacks: the codes the text keeps stay as they are, in one object. None
// otherwise.
std::optional<std::vector<ContentOperation>> in_a_wider_subset(ObjectDocument& objects, const PageDrawing& drawing,
                                                               size_t index, const ReadFont& read, const Asked& asked,
                                                               float size) {
  QPDFObjectHandle page_fonts = drawing.fonts;
  if (!page_fonts.isDictionary()) return std::nullopt;
  QPDFObjectHandle font = page_fonts.getKey(drawing.objects[index].text_state.font);
  const FontMetrics metrics = font_metrics(font);
  auto program = same_program(font, metrics, read.pieces, stand_in_fonts(font));
  if (!program) return std::nullopt;
  const std::u32string characters = pieces_text(read.pieces) + asked.text;
  for (char32_t c : asked.text) {
    if (!is_white_space(c) && !has_glyph(**program, c)) return std::nullopt;
  }
  auto shown = embed_runs(objects, drawing.page, {FontRun{encode_utf8(characters), *program}});
  if (!shown || shown->empty()) return std::nullopt;
  const CodeLookup by_glyph = [program = *program](char32_t c) -> std::optional<uint32_t> {
    auto glyph = glyph_id(*program, c);
    if (!glyph) return std::nullopt;
    return *glyph;
  };
  const std::vector<PlannedPiece> plan = plan_retype(read.pieces, asked.text, by_glyph, new_word_gap(read.pieces));
  return planned_body(drawing, index, plan, {}, size, 1, asked.color,
                      PlanFont{shown->front().resource, subset_metrics(**program, characters)});
}

// The foreign pieces of plan shown in fonts (of the system, keeping the
// look of the text's own): one list of runs for each, embedded for the
// page.
Result<std::vector<std::vector<ShownRun>>> foreign_runs_of(ObjectDocument& objects, const PageDrawing& drawing,
                                                          const std::vector<PlannedPiece>& plan,
                                                          const std::vector<SharedFont>& fonts) {
  std::vector<FontRun> runs;
  std::vector<size_t> runs_of_piece;
  for (const PlannedPiece& piece : plan) {
    if (piece.kind != PlannedPiece::Kind::foreign) continue;
    auto split = assign_font_runs(fonts, encode_utf8(piece.foreign));
    if (!split) return fail(std::move(split.error()));
    runs.insert(runs.end(), split->begin(), split->end());
    runs_of_piece.push_back(split->size());
  }
  std::vector<std::vector<ShownRun>> foreign_runs;
  if (runs.empty()) return foreign_runs;
  auto shown = embed_runs(objects, drawing.page, runs);
  if (!shown) return fail(std::move(shown.error()));
  size_t next = 0;
  for (size_t count : runs_of_piece) {
    foreign_runs.emplace_back(shown->begin() + static_cast<long>(next), shown->begin() + static_cast<long>(next + count));
    next += count;
  }
  return foreign_runs;
}

// A text drawn wholly in fonts of the system that keep the look of the
// text's own: its runs, embedded for the page, and the fit that makes them
// as wide as the own font's glyphs where those were read.
struct StandIns {
  std::vector<ShownRun> runs;
  float fit = 1;
};

Result<StandIns> whole_in_stand_ins(ObjectDocument& objects, const PageDrawing& drawing, QPDFObjectHandle font,
                                    const ReadFont& read, const FontMetrics& metrics, std::u32string_view text) {
  const std::vector<SharedFont> fonts = stand_in_fonts(font);
  auto runs = assign_font_runs(fonts, encode_utf8(text));
  if (!runs) return fail(std::move(runs.error()));
  auto shown = embed_runs(objects, drawing.page, *runs);
  if (!shown) return fail(std::move(shown.error()));
  return StandIns{std::move(*shown), read.pieces_read ? fitted_scale(read.pieces, metrics, fonts) : 1.0f};
}

// The change of the page's operations that draws a retyped line in several
// fonts (retyped_lines.h) as asked, as a whole: its own codes kept and its
// own font taking the new characters it has, its other characters shown
// again in the fonts of the system they were shown in, fitted as they were.
// page is the open document's page, loaded; replaced tells whether a font
// of the system takes part.
Result<OperationsChange> retyped_line_operations(ObjectDocument& objects, const PdfiumApi& api, FPDF_PAGE page,
                                                 const PageDrawing& drawing, const RetypedLine& line,
                                                 const Asked& asked, Drawing how, bool& replaced) {
  const TextShowState& own = line.own;
  QPDFObjectHandle page_fonts = drawing.fonts;
  QPDFObjectHandle font = page_fonts.isDictionary() ? page_fonts.getKey(own.font) : QPDFObjectHandle::newNull();
  const FontMetrics metrics = font_metrics(font);
  auto read = read_own_font(api, page, drawing, own.font, line.first, line.end);
  if (!read) return fail(std::move(read.error()));
  const bool same_text = trimmed(asked.text) == trimmed(read->pieces_read ? pieces_text(read->pieces) : read->text);
  const float size = own.size * asked.scale;
  if (same_text && asked.scale == 1) {
    if (!asked.color) return OperationsChange{};
    return recoloured_line(drawing.operations, line, *asked.color);
  }
  if (metrics.vertical) return fail(command_error("VERTICAL_TEXT_UNSUPPORTED"));
  // The farthest the new line may reach: up to the next text on it, or
  // where the old line ended where that was nearer (both along the
  // baseline of its first text, in units of its matrix, which scales by the
  // horizontal scaling that text advances already hold).
  std::optional<float> widest;
  if (asked.census) {
    if (auto reach = reach_on_line(api, page, *asked.census, line.first, line.first, line.end)) {
      auto start = read_edited_text(api, page, static_cast<uint32_t>(line.first));
      const std::optional<float> old_end =
          start && start->matrix ? reach_of_boxes(*asked.census, line.first, line.end, *start->matrix) : std::nullopt;
      widest = std::max(old_end.value_or(*reach), *reach) * own.horizontal_scale;
    }
  }
  // Drawn where the line stood, with its matrices (and its colours, unless
  // a colour is asked).
  auto instead = [&](std::vector<ContentOperation> body, bool several_fonts) -> OperationsChange {
    return OperationsChange{
        .first = line.open,
        .end = line.close + 1,
        .replacement = enclosed_line(line_prefix(drawing.operations, line, asked.color.has_value()),
                                     in_several_fonts(asked.color, own, std::move(body)), several_fonts)};
  };
  // Its codes are measured and planned as those of its first text in its
  // own font, whose text state is the line's.
  std::optional<size_t> own_text;
  for (size_t k = line.first; k < line.end && !own_text; ++k) {
    if (drawing.objects[k].text_state.font == own.font) own_text = k;
  }
  if (how == Drawing::own_font && read->pieces_read && metrics.per_glyph && own_text) {
    const CodeLookup code_for = own_font_codes(drawing, own.font, read->same_font);
    const std::vector<PlannedPiece> plan = plan_retype(read->pieces, asked.text, code_for, new_word_gap(read->pieces));
    const bool has_foreign = has_foreign_pieces(plan);
    const std::vector<SharedFont> fonts = has_foreign ? stand_in_fonts(font) : std::vector<SharedFont>{};
    auto foreign_runs = foreign_runs_of(objects, drawing, plan, fonts);
    if (!foreign_runs) return fail(std::move(foreign_runs.error()));
    // What the line kept of its stand-ins stays where it stood.
    float fit = 1;
    if (has_foreign) fit = line.fit ? *line.fit : fitted_scale(read->pieces, metrics, fonts);
    if (auto body = planned_body(drawing, *own_text, plan, *foreign_runs, size, fit, std::nullopt, std::nullopt,
                                 widest)) {
      replaced = has_foreign;
      return instead(std::move(*body), has_foreign);
    }
  }
  replaced = true;
  auto whole = whole_in_stand_ins(objects, drawing, font, *read, metrics, asked.text);
  if (!whole) return fail(std::move(whole.error()));
  return instead(system_font_body(whole->runs, own, size, whole->fit, std::nullopt, widest), whole->runs.size() > 1);
}

// What a retype replaces: the drawn objects [first, end), one text object
// or the objects of a retyped line.
struct RetypedRange {
  size_t first = 0;
  size_t end = 0;
};

// The change of the page's operations that draws the edited object (or the
// retyped line it belongs to) as asked; page is the open document's page,
// loaded. replaced tells whether a font of the system took part, range what
// the change replaces.
Result<OperationsChange> retyped_operations(ObjectDocument& objects, const PdfiumApi& api, FPDF_PAGE page,
                                            const PageDrawing& drawing, size_t index, const Asked& asked, Drawing how,
                                            bool& replaced, RetypedRange& range) {
  replaced = false;
  if (auto line = retyped_line_of(drawing, index)) {
    range = {line->first, line->end};
    return retyped_line_operations(objects, api, page, drawing, *line, asked, how, replaced);
  }
  range = {index, index + 1};
  const DrawnObject& edited = drawing.objects[index];
  QPDFObjectHandle page_fonts = drawing.fonts;
  QPDFObjectHandle font =
      page_fonts.isDictionary() ? page_fonts.getKey(edited.text_state.font) : QPDFObjectHandle::newNull();
  const FontMetrics metrics = font_metrics(font);
  auto read = read_own_font(api, page, drawing, edited.text_state.font, index, index + 1);
  if (!read) return fail(std::move(read.error()));
  const bool same_text = trimmed(asked.text) == trimmed(read->pieces_read ? pieces_text(read->pieces) : read->text);
  const float size = edited.text_state.size * asked.scale;

  if (same_text && asked.scale == 1) {
    if (!asked.color) return OperationsChange{};
    return recoloured(drawing, index, *asked.color);
  }
  if (metrics.vertical) return fail(command_error("VERTICAL_TEXT_UNSUPPORTED"));
  // The farthest the new text may reach: up to the next text on its line,
  // or where the old one ended where that was nearer.
  std::optional<float> widest;
  if (asked.census) {
    if (auto reach = reach_on_line(api, page, *asked.census, index, index, index + 1)) {
      const ContentOperation old_text = shown_string(owned_operation(drawing.operations[edited.last]));
      // The object's matrix scales by the horizontal scaling, which text
      // advances already hold.
      if (auto old_advance = shown_advance(old_text, edited.text_state, drawing.fonts)) {
        widest = std::max(*old_advance, *reach * edited.text_state.horizontal_scale);
      }
    }
  }
  if (same_text) {
    if (auto body = resized_body(drawing, index, size, asked.color)) {
      return show_instead(drawing.operations, edited, *body, drawing.fonts);
    }
  }

  if (how == Drawing::own_font && read->pieces_read && metrics.per_glyph) {
    const CodeLookup code_for = own_font_codes(drawing, edited.text_state.font, read->same_font);
    const std::vector<PlannedPiece> plan = plan_retype(read->pieces, asked.text, code_for, new_word_gap(read->pieces));
    const bool has_foreign = has_foreign_pieces(plan);
    if (has_foreign) {
      if (auto body = in_a_wider_subset(objects, drawing, index, *read, asked, size)) {
        replaced = true;
        return show_instead(drawing.operations, edited, *body, drawing.fonts);
      }
    }
    const std::vector<SharedFont> fonts = has_foreign ? stand_in_fonts(font) : std::vector<SharedFont>{};
    auto foreign_runs = foreign_runs_of(objects, drawing, plan, fonts);
    if (!foreign_runs) return fail(std::move(foreign_runs.error()));
    const float fit = fonts.empty() ? 1.0f : fitted_scale(read->pieces, metrics, fonts);
    // In several fonts, the line is one marked group (retyped_lines.h).
    const std::optional<RgbaBytes> color = has_foreign ? std::nullopt : asked.color;
    if (auto body = planned_body(drawing, index, plan, *foreign_runs, size, fit, color, std::nullopt, widest)) {
      replaced = has_foreign;
      if (has_foreign) *body = in_several_fonts(asked.color, edited.text_state, std::move(*body));
      return show_instead(drawing.operations, edited, *body, drawing.fonts, has_foreign);
    }
  }

  replaced = true;
  auto whole = whole_in_stand_ins(objects, drawing, font, *read, metrics, asked.text);
  if (!whole) return fail(std::move(whole.error()));
  return show_instead(drawing.operations, edited,
                      system_font_body(whole->runs, edited.text_state, size, whole->fit, asked.color, widest),
                      drawing.fonts,
                      whole->runs.size() > 1);
}

// Whether the objects that stand where the edited ones stood read as text.
bool shows_text(const PageCensus& before, const PageCensus& after, const RetypedRange& edited,
                std::u32string_view text) {
  const size_t removed = edited.end - edited.first;
  if (after.size() + removed < before.size()) return false;
  const size_t added = after.size() + removed - before.size();
  std::string shown;
  for (size_t i = edited.first; i < edited.first + added; ++i) shown += after[i].text;
  return visible_characters(decode_utf8(shown)) == visible_characters(text);
}

}  // namespace

Result<Json> edit_text(Engine& engine, DocumentId id, uint32_t page, uint32_t index, const TextChange& change) {
  auto checked = check_content_page(engine, id, page);
  if (!checked) return fail(std::move(checked.error()));

  PageCensus before;
  bool replaced = false;
  RetypedRange edited_range{index, index + 1};
  // The new text is first drawn in the object's own codes where it can be;
  // when that does not read back as written, it is drawn again wholly in
  // system fonts (the refused first try changed nothing).
  bool own_codes_unreadable = false;
  auto attempt = [&](Drawing how) {
    return apply_bytes_edit(
        engine, id, "edit_text",
        [&](const OpenDocument& doc, const SharedBytes& snapshot) -> Result<SharedBytes> {
          const PdfiumApi& api = doc.pdf.api();
          // Loaded once: what it lists, the edited object, and (for the
          // rewrite) the characters of the texts in its font.
          auto loaded = load_content_page(api, doc.pdf.get(), page);
          if (!loaded) return fail(std::move(loaded.error()));
          before = loaded_page_census(api, loaded->get(), CensusTexts::none());
          auto edited = read_edited_text(api, loaded->get(), index);
          if (!edited) return fail(std::move(edited.error()));
          if (trim_white_space(change.text).empty()) return fail(command_error("EMPTY_TEXT"));
          Asked asked{.text = drawn_text(change.text)};
          if (change.color) {
            auto parsed = parse_color_rgba(*change.color);
            if (!parsed) return fail(std::move(parsed.error()));
            // The colour the object already has is no change.
            const std::optional<RgbaBytes>& fill = edited->fill;
            if (!fill || fill->r != parsed->r || fill->g != parsed->g || fill->b != parsed->b) asked.color = *parsed;
          }
          const float current = edited->unscaled_size * edited->vertical_scale;
          const float target = change.size ? std::clamp(*change.size, 2.0f, 400.0f) : current;
          if (current > 0 && std::fabs(target / current - 1) > 0.001f) asked.scale = target / current;
          asked.census = &before;
          return rewrite_page_drawing(doc, snapshot, page, before,
                              [&](ObjectDocument& objects, const PageDrawing& drawing) {
                                return retyped_operations(objects, api, loaded->get(), drawing, index, asked, how,
                                                          replaced, edited_range);
                              });
        },
        [&](const PdfiumDocument& unchanged, const PdfiumDocument& changed) -> Status {
          // Only the objects that stand where the edited one stood are read
          // as text (one for each font the new text is shown in): the census
          // before read no text, so the others are compared without theirs.
          auto after = [&]() -> Result<PageCensus> {
            auto loaded = load_content_page(changed.api(), changed.get(), page);
            if (!loaded) return fail(std::move(loaded.error()));
            const size_t count = static_cast<size_t>(std::max(changed.api().FPDFPage_CountObjects(loaded->get()), 0));
            const size_t removed = edited_range.end - edited_range.first;
            const size_t added = count + removed >= before.size() ? count + removed - before.size() : 0;
            return loaded_page_census(changed.api(), loaded->get(),
                                      CensusTexts{edited_range.first, edited_range.first + added});
          }();
          if (!after) {
            own_codes_unreadable = how == Drawing::own_font;
            return fail(std::move(after.error()));
          }
          auto kept = compared_with_page_before(before, unchanged, page, [&](const PageCensus& was) {
            return check_untouched_objects(was, *after, edited_range.first, edited_range.end - edited_range.first);
          });
          if (!kept) return kept;
          if (!shows_text(before, *after, edited_range, drawn_text(change.text))) {
            own_codes_unreadable = how == Drawing::own_font;
            return fail(unsafe_edit_error("the new text would not read back as written"));
          }
          return {};
        });
  };
  auto state = attempt(Drawing::own_font);
  if (!state && own_codes_unreadable) state = attempt(Drawing::stand_in);
  if (!state) return fail(std::move(state.error()));
  Json answer = Json::object();
  answer["state"] = std::move(*state);
  answer["method"] = replaced ? "replaced" : "inPlace";
  return answer;
}
