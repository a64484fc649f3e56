// Editing a text object: the old text-showing operation makes way for the
// new text, drawn from the same text position, size and orientation in the
// object's own font when the new text reads back in it, else in embedded
// system fonts of a similar family; no other operation of the page
// changes. The new page is compared with the old one before it is kept.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "lib/unicode_text.h"
#include "pdf/content/content_edits.h"
#include "pdf/content/content_page.h"
#include "pdf/document/documents.h"
#include "pdf/content/page_census.h"
#include "pdf/content/page_operations.h"
#include "pdf/content/text_object_info.h"
#include "pdf/content/text_replacement.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"

namespace {

constexpr int kFontFlagFixedPitch = 1;
constexpr int kFontFlagSerif = 2;

// The edited object as it was before the change.
struct EditedText {
  float unscaled_size = 0;
  float vertical_scale = 0;
  int flags = 0;
};

Result<EditedText> read_edited_text(const PdfiumApi& api, FPDF_PAGE page, uint32_t index) {
  auto object = page_object_at(api, page, index);
  if (!object) return fail(std::move(object.error()));
  if (api.FPDFPageObj_GetType(*object) != kFpdfPageObjText) return fail(command_error("NOT_TEXT"));
  EditedText edited;
  FPDF_FONT font = api.FPDFTextObj_GetFont(*object);
  edited.unscaled_size = text_object_font_size(api, *object);
  edited.vertical_scale = text_object_vertical_scale(api, *object);
  edited.flags = font ? std::max(api.FPDFFont_GetFlags(font), 0) : 0;
  return edited;
}

FontFamily similar_family(int flags) {
  if (flags & kFontFlagFixedPitch) return FontFamily::mono;
  if (flags & kFontFlagSerif) return FontFamily::serif;
  return FontFamily::sans;
}

// The text the new objects show, without white space (PDFium may add or
// drop spaces between objects).
std::string visible_characters(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// The snapshot with the edited text's operation replaced by what body makes
// of the page's drawing; none from body keeps the document unwritten.
using BodyMaker = std::function<Result<std::optional<std::vector<ContentOperation>>>(
    ObjectDocument&, QPDFObjectHandle page, const PageDrawing&)>;

Result<std::optional<SharedBytes>> rewrite_text(const OpenDocument& doc, const SharedBytes& snapshot, uint32_t page,
                                                uint32_t index, const PageCensus& before, const BodyMaker& make_body) {
  auto objects = load_for_rewrite(snapshot, doc.password);
  if (!objects) return fail(std::move(objects.error()));
  bool written = false;
  auto changed = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    auto drawing = read_loaded_page_drawing(objects->qpdf(), page, before);
    if (!drawing) return fail(std::move(drawing.error()));
    QPDFObjectHandle page_object = drawing->page;
    auto body = make_body(*objects, page_object, *drawing);
    if (!body) return fail(std::move(body.error()));
    if (!*body) return {};
    auto operations = show_instead(drawing->operations, drawing->objects[index], **body, drawing->fonts);
    if (!operations) return fail(std::move(operations.error()));
    written = true;
    return write_page_operations(page_object, *operations);
  });
  if (!changed) return fail(std::move(changed.error()));
  if (!written) return std::optional<SharedBytes>{};
  auto bytes = save_after_rewrite(*objects);
  if (!bytes) return fail(std::move(bytes.error()));
  return std::optional<SharedBytes>{std::move(*bytes)};
}

// before with the texts of the page's texts in the edited object's font (the
// resource name it is shown with) read in: what the page shows in that font
// tells which code draws which character.
Result<PageCensus> with_own_font_texts(const OpenDocument& doc, uint32_t page, const PageDrawing& drawing,
                                       uint32_t index, const PageCensus& before) {
  const std::string& font = drawing.objects[index].text_state.font;
  std::vector<size_t> same_font;
  for (size_t j = 0; j < drawing.objects.size() && j < before.size(); ++j) {
    const DrawnObject& object = drawing.objects[j];
    if (object.kind == DrawnKind::text && object.text_state.font == font) same_font.push_back(j);
  }
  auto loaded = load_content_page(doc.pdf.api(), doc.pdf.get(), page);
  if (!loaded) return fail(std::move(loaded.error()));
  const std::vector<std::string> texts = objects_texts(doc.pdf.api(), loaded->get(), same_font);
  PageCensus listed = before;
  for (size_t k = 0; k < same_font.size(); ++k) listed[same_font[k]].text = texts[k];
  return listed;
}

// Whether the objects from index on that stand where the edited one stood
// read as text.
bool shows_text(const PageCensus& before, const PageCensus& after, uint32_t index, std::string_view text) {
  if (after.size() + 1 < before.size()) return false;
  const size_t added = after.size() + 1 - before.size();
  std::string shown;
  for (size_t i = index; i < index + added; ++i) shown += after[i].text;
  return visible_characters(shown) == visible_characters(text);
}

}  // namespace

Result<Json> edit_text(Engine& engine, DocumentId id, uint32_t page, uint32_t index, const TextChange& change) {
  auto checked = check_content_page(engine, id, page);
  if (!checked) return fail(std::move(checked.error()));

  PageCensus before;
  bool replaced = false;
  // The object's own font is tried first; when the new text does not read
  // back as written in it, the edit is made again in system fonts (the
  // refused first try changed nothing).
  bool own_font_unreadable = false;
  auto attempt = [&](bool try_own_font) {
    replaced = false;
    return apply_bytes_edit(
        engine, id, "edit_text",
        [&](const OpenDocument& doc, const SharedBytes& snapshot) -> Result<SharedBytes> {
          const PdfiumApi& api = doc.pdf.api();
          Result<EditedText> edited = [&]() -> Result<EditedText> {
            auto loaded = load_content_page(api, doc.pdf.get(), page);
            if (!loaded) return fail(std::move(loaded.error()));
            before = loaded_page_census(api, loaded->get(), CensusTexts::none());
            return read_edited_text(api, loaded->get(), index);
          }();
          if (!edited) return fail(std::move(edited.error()));
          if (trim_white_space(change.text).empty()) return fail(command_error("EMPTY_TEXT"));
          std::optional<RgbaBytes> color;
          if (change.color) {
            auto parsed = parse_color_rgba(*change.color);
            if (!parsed) return fail(std::move(parsed.error()));
            color = *parsed;
          }
          const float current = edited->unscaled_size * edited->vertical_scale;
          const float target = change.size ? std::clamp(*change.size, 2.0f, 400.0f) : current;
          const float scale = current > 0 && std::fabs(target / current - 1) > 0.001f ? target / current : 1.0f;

          // In the object's own font when the page already shows every
          // character of the new text in it, otherwise in system fonts; the
          // page's content is read once for both.
          Result<std::vector<FontRun>> runs = std::vector<FontRun>{};
          auto drawn = rewrite_text(
              doc, snapshot, page, index, before,
              [&](ObjectDocument& objects, QPDFObjectHandle page_object,
                  const PageDrawing& drawing) -> Result<std::optional<std::vector<ContentOperation>>> {
                const float size = drawing.objects[index].text_state.size * scale;
                if (try_own_font) {
                  auto listed = with_own_font_texts(doc, page, drawing, index, before);
                  if (!listed) return fail(std::move(listed.error()));
                  if (auto own = own_font_body(drawing, *listed, index, change.text, size, color)) return own;
                }
                replaced = true;
                runs = system_font_runs(similar_family(edited->flags), change.text);
                if (!runs) return fail(std::move(runs.error()));
                auto shown = embed_runs(objects, page_object, *runs);
                if (!shown) return fail(std::move(shown.error()));
                return std::optional{system_font_body(*shown, size, color)};
              });
          if (!drawn) return fail(std::move(drawn.error()));
          if (!*drawn) return fail(unsafe_edit_error("the text cannot be replaced"));
          return std::move(**drawn);
        },
        [&](const PdfiumDocument& changed) -> Status {
          // Only the objects that stand where the edited one stood are read
          // as text (in its own font one object, in system fonts one for
          // each run): the census before read no text, so the others are
          // compared without theirs.
          auto after = [&]() -> Result<PageCensus> {
            auto loaded = load_content_page(changed.api(), changed.get(), page);
            if (!loaded) return fail(std::move(loaded.error()));
            const size_t count = static_cast<size_t>(std::max(changed.api().FPDFPage_CountObjects(loaded->get()), 0));
            const size_t added = count + 1 >= before.size() ? count + 1 - before.size() : 0;
            return loaded_page_census(changed.api(), loaded->get(), CensusTexts{index, index + added});
          }();
          if (!after) {
            own_font_unreadable = !replaced;
            return fail(std::move(after.error()));
          }
          if (auto kept = check_untouched_objects(before, *after, index, 1); !kept) return kept;
          if (!shows_text(before, *after, index, change.text)) {
            own_font_unreadable = !replaced;
            return fail(unsafe_edit_error("the new text would not read back as written"));
          }
          return {};
        });
  };
  auto state = attempt(true);
  if (!state && own_font_unreadable) state = attempt(false);
  if (!state) return fail(std::move(state.error()));
  Json answer = Json::object();
  answer["state"] = std::move(*state);
  answer["method"] = replaced ? "replaced" : "inPlace";
  return answer;
}
