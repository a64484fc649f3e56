/*
 * Runs the scrubber over the marked pages of a copy loaded from the open document's bytes and
 * turns its result and counters into reasons for each page.
 */
#include "pdf/redact/redaction_analysis.h"

#include "pdf/document/documents.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/redact/scrub/scrub_page.h"

Result<Json> analyze_redactions(Engine& engine, DocumentId doc, const std::vector<Mark>& marks) {
  auto found = get_document(engine, doc);
  if (!found) return fail(std::move(found.error()));
  const OpenDocument& document = **found;
  // Grouping comes before the document is serialised and parsed again, so bad or empty marks fail
  // cheaply.
  auto by_page = group_marks_by_page(marks, document.page_count());
  if (!by_page) return fail(std::move(by_page.error()));
  auto bytes = document_bytes(document.pdf);
  if (!bytes) return fail(std::move(bytes.error()));
  auto copy = load_for_rewrite(std::move(*bytes), document.password);
  if (!copy) return fail(std::move(copy.error()));
  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<Json> {
    QPDF& qpdf = copy->qpdf();
    const std::vector<QPDFObjectHandle> pages = qpdf.getAllPages();
    Json answer = Json::array();
    for (const auto& [page, areas] : *by_page) {
      // The marks were checked against the open document's page count; the copy is parsed by
      // another library, so the index is checked again before it is used on its page list.
      if (page >= pages.size()) return fail(command_error("PAGE_OUT_OF_RANGE"));
      const std::vector<MarkRect> rects = marks_to_pdf_rects(areas, page_geometry(pages[page]));
      // The counters start fresh for each page, otherwise one page's removals would show up as
      // reasons on the next.
      RedactStats stats;
      const bool unusable = scrub_page(qpdf, pages[page], rects, ScrubOptions{}, stats, true);
      Json reasons = Json::array();
      if (unusable) reasons.push_back("content");
      if (stats.text_ops > 0) reasons.push_back("text");
      if (stats.images_removed > 0) reasons.push_back("image");
      if (!reasons.empty()) answer.push_back(Json{{"page", page}, {"reasons", std::move(reasons)}});
    }
    return answer;
  });
}
