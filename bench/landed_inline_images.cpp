/*
 * Rewrites the snapshot with qpdf so that a page's inline images become image XObjects, then
 * saves, reopens and installs the result only when something was converted.
 */
#include "landed_inline_images.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "pdf/history/reload_document.h"
#include "pdf/rewrite/object_document.h"

Status keep_inline_images(Engine& engine, DocumentId id, OpenDocument& document, const SharedBytes& snapshot,
                          uint32_t page) {
  auto objects = load_for_rewrite(snapshot, document.password);
  if (!objects) return fail(std::move(objects.error()));
  bool converted = false;
  try {
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(objects->qpdf()).getAllPages();
    // A page PDFium counts but the object level lacks is left to PDFium.
    if (page >= pages.size()) return {};
    QPDFPageObjectHelper& helper = pages[page];
    const size_t images_before = helper.getImages().size();
    // A minimum size of 0 converts even the smallest inline image. Converted ones join the page's
    // image XObjects, so a higher count shows that something changed.
    helper.externalizeInlineImages(0);
    converted = helper.getImages().size() > images_before;
  } catch (const std::exception& error) {
    return fail(error_with_message("PDF_REWRITE_FAILED", error.what()));
  }
  if (!converted) return {};

  auto bytes = save_after_rewrite(*objects);
  if (!bytes) return fail(std::move(bytes.error()));
  auto reloaded = reload_document(engine, id, *bytes);
  if (!reloaded) return fail(std::move(reloaded.error()));
  // Comes last, so a failed save or reopening returns before the document is replaced.
  install_reloaded(document, std::move(*reloaded));
  return {};
}
