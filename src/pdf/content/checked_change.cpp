#include "pdf/content/checked_change.h"

#include <optional>
#include <vector>

#include "pdf/content/content_page.h"
#include "pdf/content/kept_resources.h"
#include "pdf/content/page_operations.h"
#include "pdf/document/documents.h"
#include "pdf/history/edit_protocol.h"
#include "pdf/objects/enclosed_content.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"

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

}  // namespace

Result<Json> apply_page_addition(Engine& engine, DocumentId id, std::string label, uint32_t page, PageAddition add,
                                 AddedCheck added_check) {
  Addition addition;
  KeptPage kept;
  const OpenDocument* open = nullptr;
  // The snapshot, or a copy of it whose page content is enclosed.
  SharedBytes base;
  // The copy's page drew what the snapshot's page draws and the result
  // draws it from the same streams and resources: the copy's census stands
  // for the page, without texts. An enclosed page is compared with the
  // snapshot itself, texts included: the enclosure may change what an
  // unmatched "Q" in the content restores.
  bool page_as_before = false;
  return apply_bytes_edit(
      engine, id, std::move(label),
      [&](const OpenDocument& document, const SharedBytes& snapshot) -> Result<SharedBytes> {
        open = &document;
        // PDFium draws the addition after the page's content, which must
        // give back every graphics state it saves for that to work.
        base = enclose_unbalanced_page_content(snapshot, page, document.password);
        auto copy = load_pdfium_document(engine, base, document.password);
        if (!copy) return fail(std::move(copy.error()));
        auto added = add_on_page(*copy, page, add);
        if (!added) return fail(std::move(added.error()));
        addition = std::move(*added);
        auto bytes = document_bytes(*copy);
        if (!bytes) return fail(std::move(bytes.error()));
        auto resources = keep_page_resources(base, *bytes, page, document.password);
        if (!resources) return fail(std::move(resources.error()));
        kept = std::move(*resources);
        page_as_before = kept.drawing_kept && base == snapshot;
        return kept.bytes;
      },
      [&](const PdfiumDocument& unchanged, const PdfiumDocument& changed) -> Status {
        const PdfiumApi& api = changed.api();
        auto loaded = load_content_page(api, changed.get(), page);
        if (!loaded) return fail(std::move(loaded.error()));
        const size_t first = addition.before.size();
        const size_t end = first + addition.added.size();
        // The texts of the page's own objects are read only when the object
        // level could not show that they are drawn from what drew them before.
        const PageCensus after =
            loaded_page_census(api, loaded->get(), page_as_before ? CensusTexts::none() : CensusTexts{0, first});
        if (after.size() < end) return fail(missing_additions_error(base, page, open->password));
        if (after.size() > end) return fail(unsafe_edit_error("the page would gain objects that were not added"));
        for (size_t k = 0; k < addition.added.size(); ++k) {
          if (after[first + k].type != addition.added[k]) {
            return fail(unsafe_edit_error("an added object would not come out as it was made"));
          }
        }
        if (page_as_before) {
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
