/*
 * Runs a redaction in three stages: one engine call copies out the document's bytes and revision,
 * the job's own thread then edits that copy object by object, and a second engine call hands the
 * outcome to redact. What redact needs is gathered in one RedactCommitRequest on the way. The page
 * loop also fills trace and reached_fields, which the document-wide passes after it consume, so
 * those passes must stay behind the loop. The open document itself is not touched here.
 */
#include "pdf/redact/apply/apply_redactions.h"

#include <set>

#include "pdf/document/documents.h"
#include "pdf/engine/engine_call.h"
#include "pdf/engine/engine_queue.h"
#include "pdf/redact/apply/annotation_removal.h"
#include "pdf/redact/apply/redacted_fields.h"
#include "pdf/redact/apply/redaction_commit.h"
#include "pdf/redact/apply/remaining_terms.h"
#include "pdf/redact/apply/structure_texts.h"
#include "pdf/redact/scrub/scrub_page.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/stamp/stamp_model.h"

namespace {

// Holds values rather than a reference to the OpenDocument, since the job works on after the
// engine call has ended. Bytes and revision are read in the same call, so the revision describes
// these bytes.
struct RedactionSnapshot {
  SharedBytes bytes;
  std::optional<std::string> password;
  uint64_t revision = 0;
  uint32_t page_count = 0;
};

Result<RedactionSnapshot> redaction_snapshot(Engine& engine, DocumentId doc) {
  auto found = get_document(engine, doc);
  if (!found) return fail(std::move(found.error()));
  const OpenDocument& document = **found;
  auto bytes = document_bytes(document.pdf);
  if (!bytes) return fail(std::move(bytes.error()));
  return RedactionSnapshot{std::move(*bytes), document.password, document.revision, document.page_count()};
}

// The marks' texts, of every page and of each page.
std::vector<std::string> mark_texts(const std::vector<Mark>& marks, std::optional<uint32_t> page = std::nullopt) {
  // A mark without text adds nothing, so a redaction made only of such marks gives an empty list
  // and no terms to look for.
  std::vector<std::string> texts;
  for (const Mark& mark : marks) {
    if (mark.text && (!page || mark.page == *page)) texts.push_back(*mark.text);
  }
  return texts;
}

}  // namespace

Result<Json> apply_redactions(JobContext& context, DocumentId doc, const std::vector<Mark>& marks,
                              const ApplyOptions& options) {
  auto snapshot = run_on_engine(context.queue(), kPriorityBackground,
                                [doc](Engine& engine) { return redaction_snapshot(engine, doc); });
  if (!snapshot) return fail(std::move(snapshot.error()));
  auto by_page = group_marks_by_page(marks, snapshot->page_count);
  if (!by_page) return fail(std::move(by_page.error()));
  // One unit more than there are marked pages: with 3 of them the total is 4, and the loop ends at
  // 3 of 4 while saving and committing are still ahead.
  const uint32_t total = static_cast<uint32_t>(by_page->size()) + 1;
  context.progress(0, total);

  auto document = load_for_rewrite(snapshot->bytes, snapshot->password);
  if (!document) return fail(std::move(document.error()));
  auto fill = parse_color(options.fill);
  if (!fill) return fail(std::move(fill.error()));

  RedactCommitRequest request;
  request.document = doc;
  request.revision = snapshot->revision;
  request.password = snapshot->password;
  request.options = options;
  // A page listed for rasterising but carrying no mark is passed over, so the set holds marked
  // pages only and no untouched page turns into an image.
  for (uint32_t page : options.rasterize) {
    if (by_page->contains(page)) request.raster.insert(page);
  }

  auto scrubbed = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    QPDF& qpdf = document->qpdf();
    const std::vector<QPDFObjectHandle> pages = qpdf.getAllPages();
    ScrubTrace trace;
    const ScrubOptions scrub_options{*fill, options.touched_paths};
    const RedactedTerms terms(mark_texts(marks));
    std::set<QPDFObjGen> reached_fields;
    uint32_t done = 0;
    for (const auto& [page, areas] : *by_page) {
      if (auto cancelled = context.check_cancelled(); !cancelled) return cancelled;
      if (page >= pages.size()) return fail(command_error("PAGE_OUT_OF_RANGE"));
      const std::vector<MarkRect> rects = marks_to_pdf_rects(areas, page_geometry(pages[page]));
      // The order of the two conditions matters: a page already due to become an image is not
      // scrubbed, as its whole content will be replaced. When scrub_page answers true, the page
      // joins that set as well.
      if (!request.raster.contains(page) &&
          scrub_page(qpdf, pages[page], rects, scrub_options, request.stats, false, &trace)) {
        request.raster.insert(page);
      }
      // Needed for raster pages too, because their annotations stay live above the image.
      request.annotations += remove_marked_annotations(qpdf, pages[page], rects, &reached_fields);
      // Uses this page's texts only, while the clearing after the loop uses the terms of all
      // pages.
      add_fields_labelled_with(pages[page], RedactedTerms(mark_texts(marks, page)), reached_fields);
      remove_page_thumbnail(pages[page]);
      context.progress(++done, total);
    }
    unhook_replaced_originals(qpdf, trace.replaced_originals);
    std::map<QPDFObjGen, RemovedFromPage> removed;
    for (auto& [page, content] : trace.removed_content) removed[page].content = std::move(content);
    for (uint32_t page : request.raster) removed[pages[page].getObjGen()].whole_page = true;
    // The bare subscript is deliberate: it creates an empty entry for a marked page that has none
    // yet and leaves existing entries alone, so the map names every marked page.
    for (const MarksByPage::value_type& marked : *by_page) removed[pages[marked.first].getObjGen()];
    clear_structure_texts(qpdf, removed, trace.replaced_originals);
    clear_redacted_field_texts(*document, reached_fields, terms);
    // The form's XFA describes the pages as they were, with their texts.
    drop_xfa(qpdf);
    // Comes after all the clearing, so that it reports only places where the terms are still
    // found.
    request.remaining = remaining_places(qpdf, terms);
    return {};
  });
  if (!scrubbed) return fail(std::move(scrubbed.error()));
  auto bytes = save_after_rewrite(*document);
  if (!bytes) return fail(std::move(bytes.error()));
  if (auto cancelled = context.check_cancelled(); !cancelled) return fail(std::move(cancelled.error()));

  request.scrubbed = std::move(*bytes);
  request.marks = std::move(*by_page);
  auto result = run_on_engine(context.queue(), kPriorityCommand,
                              [request = std::move(request)](Engine& engine) { return redact(engine, request); });
  if (!result) return fail(std::move(result.error()));
  return Json{{"result", apply_result_json(*result)}};
}
