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
#include "pdf/content/page_census.h"
#include "pdf/content/page_operations.h"
#include "pdf/content/page_rewrite.h"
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
};

Result<EditedText> read_edited_text(const PdfiumApi& api, FPDF_PAGE page, uint32_t index) {
  auto object = page_object_at(api, page, index);
  if (!object) return fail(std::move(object.error()));
  if (api.FPDFPageObj_GetType(*object) != kFpdfPageObjText) return fail(command_error("NOT_TEXT"));
  return EditedText{text_object_font_size(api, *object), text_object_vertical_scale(api, *object)};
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
};

// The edited object's codes with the characters the page's text reader
// takes from them, and the same for every object of the page in its font.
struct ReadFont {
  std::vector<ShownPiece> pieces;
  bool pieces_read = false;
  // The text the reader takes from the edited object, blanks it generates
  // included.
  std::u32string text;
  std::vector<std::pair<size_t, std::vector<ShownPiece>>> same_font;
};

// page is the open document's page, loaded.
Result<ReadFont> read_own_font(const PdfiumApi& api, FPDF_PAGE page, const PageDrawing& drawing, size_t index,
                               const FontMetrics& metrics) {
  const std::string& font = drawing.objects[index].text_state.font;
  std::vector<size_t> same_font;
  for (size_t j = 0; j < drawing.objects.size(); ++j) {
    const DrawnObject& object = drawing.objects[j];
    if (object.kind == DrawnKind::text && object.text_state.font == font) same_font.push_back(j);
  }
  const auto read = objects_read_characters(api, page, same_font);
  // Read first as they line up by themselves, then, knowing which codes
  // show a blank, those whose reader dropped blanks.
  std::vector<std::vector<ShownPiece>> pieces(same_font.size());
  std::vector<bool> lined_up(same_font.size());
  std::set<uint32_t> blank_codes;
  for (size_t k = 0; k < same_font.size(); ++k) {
    pieces[k] = shown_pieces(owned_operation(drawing.operations[drawing.objects[same_font[k]].last]),
                             metrics.code_length);
    lined_up[k] = read_into_pieces(pieces[k], read[k]);
    for (const ShownPiece& piece : pieces[k]) {
      if (lined_up[k] && piece.characters.size() == 1 && is_white_space(piece.characters[0])) {
        blank_codes.insert(piece.code);
      }
    }
  }
  ReadFont result;
  for (size_t k = 0; k < same_font.size(); ++k) {
    if (!lined_up[k]) lined_up[k] = read_into_pieces(pieces[k], read[k], blank_codes);
    if (same_font[k] == index) {
      for (const ReadCharacter& c : read[k]) {
        if (c.c != 0) result.text.push_back(c.c);
      }
      result.pieces = pieces[k];
      result.pieces_read = lined_up[k];
    }
    if (lined_up[k]) result.same_font.emplace_back(same_font[k], std::move(pieces[k]));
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

// The change of the page's operations that draws the edited object as
// asked; page is the open document's page, loaded. replaced tells whether a
// font of the system took part.
Result<OperationsChange> retyped_operations(ObjectDocument& objects, const PdfiumApi& api, FPDF_PAGE page,
                                            const PageDrawing& drawing, size_t index, const Asked& asked, Drawing how,
                                            bool& replaced) {
  replaced = false;
  const DrawnObject& edited = drawing.objects[index];
  QPDFObjectHandle page_fonts = drawing.fonts;
  QPDFObjectHandle font =
      page_fonts.isDictionary() ? page_fonts.getKey(edited.text_state.font) : QPDFObjectHandle::newNull();
  const FontMetrics metrics = font_metrics(font);
  auto read = read_own_font(api, page, drawing, index, metrics);
  if (!read) return fail(std::move(read.error()));
  const bool same_text = trimmed(asked.text) == trimmed(read->pieces_read ? pieces_text(read->pieces) : read->text);
  const float size = edited.text_state.size * asked.scale;

  if (same_text && asked.scale == 1) {
    if (!asked.color) return OperationsChange{};
    return recoloured(drawing.operations, edited, *asked.color);
  }
  if (metrics.vertical) return fail(command_error("VERTICAL_TEXT_UNSUPPORTED"));
  if (same_text) {
    if (auto body = resized_body(drawing, index, size, asked.color)) {
      return show_instead(drawing.operations, edited, *body, drawing.fonts);
    }
  }

  if (how == Drawing::own_font && read->pieces_read && metrics.per_glyph) {
    const CodeLookup code_for = own_font_codes(drawing, index, read->same_font);
    const std::vector<PlannedPiece> plan = plan_retype(read->pieces, asked.text, code_for, new_word_gap(read->pieces));
    const bool has_foreign = std::ranges::any_of(
        plan, [](const PlannedPiece& piece) { return piece.kind == PlannedPiece::Kind::foreign; });
    if (has_foreign) {
      if (auto body = in_a_wider_subset(objects, drawing, index, *read, asked, size)) {
        replaced = true;
        return show_instead(drawing.operations, edited, *body, drawing.fonts);
      }
    }
    std::vector<FontRun> runs;
    std::vector<size_t> runs_of_piece;
    std::vector<SharedFont> fonts;
    for (const PlannedPiece& piece : plan) {
      if (piece.kind != PlannedPiece::Kind::foreign) continue;
      if (fonts.empty()) fonts = stand_in_fonts(font);
      auto split = assign_font_runs(fonts, encode_utf8(piece.foreign));
      if (!split) return fail(std::move(split.error()));
      runs.insert(runs.end(), split->begin(), split->end());
      runs_of_piece.push_back(split->size());
    }
    std::vector<std::vector<ShownRun>> foreign_runs;
    if (!runs.empty()) {
      auto shown = embed_runs(objects, drawing.page, runs);
      if (!shown) return fail(std::move(shown.error()));
      size_t next = 0;
      for (size_t count : runs_of_piece) {
        foreign_runs.emplace_back(shown->begin() + static_cast<long>(next),
                                  shown->begin() + static_cast<long>(next + count));
        next += count;
      }
    }
    const float fit = fonts.empty() ? 1.0f : fitted_scale(read->pieces, metrics, fonts);
    if (auto body = planned_body(drawing, index, plan, foreign_runs, size, fit, asked.color)) {
      replaced = !runs.empty();
      return show_instead(drawing.operations, edited, *body, drawing.fonts);
    }
  }

  replaced = true;
  const std::vector<SharedFont> fonts = stand_in_fonts(font);
  auto runs = assign_font_runs(fonts, encode_utf8(asked.text));
  if (!runs) return fail(std::move(runs.error()));
  auto shown = embed_runs(objects, drawing.page, *runs);
  if (!shown) return fail(std::move(shown.error()));
  const float fit = read->pieces_read ? fitted_scale(read->pieces, metrics, fonts) : 1.0f;
  return show_instead(drawing.operations, edited,
                      system_font_body(*shown, edited.text_state, size, fit, asked.color), drawing.fonts);
}

// The snapshot with the page's operations changed as make_change says from
// its drawing.
using ChangeMaker = std::function<Result<OperationsChange>(ObjectDocument&, const PageDrawing&)>;

Result<SharedBytes> rewrite_page(const OpenDocument& doc, const SharedBytes& snapshot, uint32_t page,
                                 const PageCensus& before, const ChangeMaker& make_change) {
  return rewrite_page_objects(doc, snapshot, page,
                              [&](ObjectDocument& objects, QPDFObjectHandle page_object) -> Status {
    auto drawing = read_page_drawing(page_object, before);
    if (!drawing) return fail(std::move(drawing.error()));
    auto change = make_change(objects, *drawing);
    if (!change) return fail(std::move(change.error()));
    return write_page_operations(drawing->page, drawing->operations, *change);
  });
}

// Whether the objects from index on that stand where the edited one stood
// read as text.
bool shows_text(const PageCensus& before, const PageCensus& after, uint32_t index, std::u32string_view text) {
  if (after.size() + 1 < before.size()) return false;
  const size_t added = after.size() + 1 - before.size();
  std::string shown;
  for (size_t i = index; i < index + added; ++i) shown += after[i].text;
  return visible_characters(decode_utf8(shown)) == visible_characters(text);
}

}  // namespace

Result<Json> edit_text(Engine& engine, DocumentId id, uint32_t page, uint32_t index, const TextChange& change) {
  auto checked = check_content_page(engine, id, page);
  if (!checked) return fail(std::move(checked.error()));

  PageCensus before;
  bool replaced = false;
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
            asked.color = *parsed;
          }
          const float current = edited->unscaled_size * edited->vertical_scale;
          const float target = change.size ? std::clamp(*change.size, 2.0f, 400.0f) : current;
          if (current > 0 && std::fabs(target / current - 1) > 0.001f) asked.scale = target / current;
          return rewrite_page(doc, snapshot, page, before,
                              [&](ObjectDocument& objects, const PageDrawing& drawing) {
                                return retyped_operations(objects, api, loaded->get(), drawing, index, asked, how,
                                                          replaced);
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
            const size_t added = count + 1 >= before.size() ? count + 1 - before.size() : 0;
            return loaded_page_census(changed.api(), loaded->get(), CensusTexts{index, index + added});
          }();
          if (!after) {
            own_codes_unreadable = how == Drawing::own_font;
            return fail(std::move(after.error()));
          }
          auto kept = compared_with_page_before(before, unchanged, page, [&](const PageCensus& was) {
            return check_untouched_objects(was, *after, index, 1);
          });
          if (!kept) return kept;
          if (!shows_text(before, *after, index, drawn_text(change.text))) {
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
