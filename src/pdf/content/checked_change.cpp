#include "pdf/content/checked_change.h"

#include <optional>
#include <vector>

#include "pdf/content/carried_addition.h"
#include "pdf/content/content_page.h"
#include "pdf/content/kept_resources.h"
#include "pdf/content/page_operations.h"
#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/objects/enclosed_content.h"
#include "pdf/rewrite/appended_update.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/page_document.h"

namespace {

// The page of the copy as it was, and the kinds of the objects the
// addition put on it.
struct Addition {
  PageCensus before;
  std::vector<int> added;
};

// Loads the copy's page once: what it holds, its view matrix, the
// addition, and the page's content written.
Result<Addition> add_on_page(const PdfiumDocument& copy, uint32_t page, PageAddition& add) {
  const PdfiumApi& api = copy.api();
  auto loaded = load_content_page(api, copy.get(), page);
  if (!loaded) return fail(std::move(loaded.error()));
  Addition addition;
  addition.before = loaded_page_census(api, loaded->get(), CensusTexts::none());
  auto to_page = view_to_page_matrix(api, loaded->get());
  if (!to_page) return fail(std::move(to_page.error()));
  if (auto added = add(copy, loaded->get(), *to_page); !added) return fail(std::move(added.error()));
  const int count = api.FPDFPage_CountObjects(loaded->get());
  for (int i = static_cast<int>(addition.before.size()); i < count; ++i) {
    addition.added.push_back(api.FPDFPageObj_GetType(api.FPDFPage_GetObject(loaded->get(), i)));
  }
  if (auto written = generate_page_content(api, loaded->get()); !written) return fail(std::move(written.error()));
  return addition;
}

// Why the reopened page lacks objects that were added: the content of the
// page in bytes (what the addition was made on) ends inside something that
// never closes, which takes in whatever follows.
CommandError missing_additions_error(const SharedBytes& bytes, uint32_t page,
                                     const std::optional<std::string>& password) {
  bool open_image = false;
  if (auto objects = load_for_rewrite(bytes, password)) {
    (void)object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
      open_image = page_content_ends_in_open_inline_image(objects->qpdf(), page);
      return {};
    });
  }
  return error_with_message(
      "PAGE_CONTENT_UNFINISHED",
      open_image ? "The page's content ends inside an inline image without its end (\"EI\"): what is added after it "
                   "would be read as the image's data and not drawn; nothing was changed"
                 : "The page's content ends inside an element that never closes: what is added after it would not "
                   "be drawn; nothing was changed");
}

// An addition made, with the document it gives and what it was made on.
struct MadeAddition {
  Addition addition;
  SharedBytes bytes;
  // The document the addition was made on: the snapshot, or a copy of it
  // whose page content is enclosed.
  SharedBytes base;
  // The result draws what the snapshot's page draws from the same streams
  // and resources: the copy's census stands for the page, without texts. An
  // enclosed page is compared with the snapshot itself, texts included: the
  // enclosure may change what an unmatched "Q" in the content restores.
  bool page_as_before = false;
};

// The addition made on the page document (page_document.h) and carried into
// the snapshot as an update (carried_addition.h); none when it cannot be
// made so: the document is encrypted or its bytes are repaired as they are
// read, the page's content must be enclosed first, or PDFium's result is
// not what can be carried. The caller then makes it on a copy of the whole
// document. Errors: those of the addition itself.
Result<std::optional<MadeAddition>> add_on_page_document(Engine& engine, const SharedBytes& snapshot, uint32_t page,
                                                         const std::optional<std::string>& password,
                                                         PageAddition& add) {
  const std::optional<MadeAddition> none;
  auto source = load_for_update(snapshot, password);
  if (!source) return none;
  auto appendable =
      object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<bool> { return can_append_update(*source); });
  if (!appendable || !*appendable) return none;
  if (enclose_unbalanced_page_content(snapshot, page, password) != snapshot) return none;
  auto alone = page_document(*source, page);
  if (!alone) return none;
  auto copy = load_pdfium_document(engine, alone->objects.bytes(), std::nullopt);
  if (!copy) return none;
  bool refused = false;
  PageAddition adding = [&](const PdfiumDocument& pdf, FPDF_PAGE loaded, const AffineMatrix& to_page) -> Status {
    Status done = add(pdf, loaded, to_page);
    refused = !done;
    return done;
  };
  auto added = add_on_page(*copy, 0, adding);
  if (!added) return refused ? Result<std::optional<MadeAddition>>(fail(std::move(added.error()))) : none;
  auto bytes = document_bytes(*copy);
  if (!bytes) return none;
  auto updated = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<std::optional<SharedBytes>> {
    UpdatedObjects changes(page_edit_objects(alone->page), alone->highest_number);
    auto carried = carry_addition(alone->page, alone->highest_number, *bytes);
    if (!carried) return fail(std::move(carried.error()));
    if (!*carried || source->read_with_warnings() || alone->objects.read_with_warnings()) return std::nullopt;
    auto written = append_update(*source, changes.changed(alone->objects.qpdf()));
    if (!written) return fail(std::move(written.error()));
    return std::optional<SharedBytes>(std::move(*written));
  });
  if (!updated || !*updated) return none;
  return MadeAddition{.addition = std::move(*added), .bytes = std::move(**updated), .base = snapshot,
                      .page_as_before = true};
}

// The addition made on a copy of the whole document, PDFium's save of the
// open one: the page loaded once, the page's resource entries PDFium dropped
// put back (keep_page_resources).
Result<MadeAddition> add_on_document_copy(Engine& engine, const OpenDocument& document, uint32_t page,
                                          PageAddition& add) {
  auto saved = document_bytes(document.pdf);
  if (!saved) return fail(std::move(saved.error()));
  // PDFium draws the addition after the page's content, which must give
  // back every graphics state it saves for that to work.
  MadeAddition made;
  made.base = enclose_unbalanced_page_content(*saved, page, document.password);
  auto copy = load_pdfium_document(engine, made.base, document.password);
  if (!copy) return fail(std::move(copy.error()));
  auto added = add_on_page(*copy, page, add);
  if (!added) return fail(std::move(added.error()));
  made.addition = std::move(*added);
  auto bytes = document_bytes(*copy);
  if (!bytes) return fail(std::move(bytes.error()));
  auto kept = keep_page_resources(made.base, *bytes, page, document.password);
  if (!kept) return fail(std::move(kept.error()));
  made.bytes = std::move(kept->bytes);
  made.page_as_before = kept->drawing_kept && made.base == *saved;
  return made;
}

}  // namespace

Result<Json> apply_page_addition(Engine& engine, DocumentId id, std::string label, uint32_t page, PageAddition add,
                                 AddedCheck added_check) {
  MadeAddition made;
  const OpenDocument* open = nullptr;
  return apply_bytes_edit(
      engine, id, std::move(label),
      [&](const OpenDocument& document, const SharedBytes& snapshot) -> Result<SharedBytes> {
        open = &document;
        auto alone = add_on_page_document(engine, snapshot, page, document.password, add);
        if (!alone) return fail(std::move(alone.error()));
        if (*alone) {
          made = std::move(**alone);
        } else {
          auto whole = add_on_document_copy(engine, document, page, add);
          if (!whole) return fail(std::move(whole.error()));
          made = std::move(*whole);
        }
        return made.bytes;
      },
      [&](const PdfiumDocument& unchanged, const PdfiumDocument& changed) -> Status {
        const Addition& addition = made.addition;
        const PdfiumApi& api = changed.api();
        auto loaded = load_content_page(api, changed.get(), page);
        if (!loaded) return fail(std::move(loaded.error()));
        const size_t first = addition.before.size();
        const size_t end = first + addition.added.size();
        // The texts of the page's own objects are read only when the object
        // level could not show that they are drawn from what drew them before.
        const PageCensus after =
            loaded_page_census(api, loaded->get(), made.page_as_before ? CensusTexts::none() : CensusTexts{0, first});
        if (after.size() < end) return fail(missing_additions_error(made.base, page, open->password));
        if (after.size() > end) return fail(unsafe_edit_error("the page would gain objects that were not added"));
        for (size_t k = 0; k < addition.added.size(); ++k) {
          if (after[first + k].type != addition.added[k]) {
            return fail(unsafe_edit_error("an added object would not come out as it was made"));
          }
        }
        if (made.page_as_before) {
          if (auto untouched = check_untouched_objects(addition.before, after, first, 0); !untouched) return untouched;
        } else {
          auto listed = page_census(unchanged.api(), unchanged.get(), page, CensusTexts{0, first});
          if (!listed) return fail(std::move(listed.error()));
          if (auto untouched = check_untouched_objects(*listed, after, listed->size(), 0); !untouched) return untouched;
        }
        if (added_check) return added_check(api, loaded->get(), first, end);
        return {};
      });
}
