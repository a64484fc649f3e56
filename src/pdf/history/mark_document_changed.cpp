#include "pdf/history/mark_document_changed.h"

#include "pdf/document/documents.h"
#include "pdf/render/render_cache.h"
#include "pdf/text/page_text.h"

Status mark_document_changed(Engine& engine, DocumentId id) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  OpenDocument& changed = **document;
  // Read first, so that a failure leaves the old sizes and revision together.
  std::vector<PageSize> sizes = read_page_sizes(changed.pdf);
  changed.page_sizes = std::move(sizes);
  ++changed.revision;

  // What was cached about the old content is stale from here on.
  clear_text_cache(changed);
  purge_document_renders(engine.render_cache, id);
  return {};
}
