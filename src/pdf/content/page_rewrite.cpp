/*
 * Runs an edit of one page and returns the document's new bytes, by one of two ways. The short way
 * edits a document cut down to the page and appends the changes to the snapshot; the long way runs
 * the same edit on a full load of PDFium's save. The edit callback can therefore run twice in one
 * call, and must not carry objects or results from the first run into the second.
 */
#include "pdf/content/page_rewrite.h"

#include "pdf/content/page_census.h"
#include "pdf/content/page_operations.h"
#include "pdf/document/documents.h"
#include "pdf/rewrite/appended_update.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/page_document.h"

namespace {

// The edit written as an update of the snapshot; none when it cannot be
// written so (the caller then makes it on the whole document).
std::optional<Result<SharedBytes>> rewrite_as_update(const OpenDocument& document, const SharedBytes& snapshot,
                                                     uint32_t page, const PageObjectsEdit& edit) {
  // The two kinds of failure differ: an empty optional sends the caller on to the whole document,
  // while an error inside the Result is the final answer.
  auto objects = load_for_update(snapshot, document.password);
  if (!objects) return std::nullopt;
  auto appendable =
      object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<bool> { return can_append_update(*objects); });
  if (!appendable || !*appendable) return std::nullopt;
  auto alone = page_document(*objects, page);
  if (!alone) return std::nullopt;
  std::optional<UpdatedObjects> updated;
  auto edited = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    // Set up before the edit, while the page's objects and the highest number are still as read.
    // The optional lets it be built inside this call and used after it.
    updated.emplace(page_edit_objects(alone->page), alone->highest_number);
    return edit(alone->objects, alone->page);
  });
  // What the reader repaired or could not read while the edit read it is
  // read again from PDFium's save, as before.
  if (objects->read_with_warnings() || alone->objects.read_with_warnings()) return std::nullopt;
  // Comes after the test for warnings, so an edit that failed over something the reader had to
  // repair is tried again instead of being reported.
  if (!edited) return fail(std::move(edited.error()));
  auto changed = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Result<std::vector<QPDFObjectHandle>> {
    return updated->changed(alone->objects.qpdf());
  });
  if (!changed) return fail(std::move(changed.error()));
  return append_update(*objects, *changed);
}

}  // namespace

Result<SharedBytes> rewrite_page_objects(const OpenDocument& document, const SharedBytes& snapshot, uint32_t page,
                                         const PageObjectsEdit& edit) {
  if (auto update = rewrite_as_update(document, snapshot, page, edit)) return std::move(*update);
  auto saved = document_bytes(document.pdf);
  if (!saved) return fail(std::move(saved.error()));
  auto objects = load_for_rewrite(*saved, document.password);
  if (!objects) return fail(std::move(objects.error()));
  auto edited = object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    QPDFObjectHandle page_object = loaded_page_object(objects->qpdf(), page);
    if (page_object.isNull()) return fail(unsafe_edit_error("the page is missing from the page tree"));
    return edit(*objects, page_object);
  });
  if (!edited) return fail(std::move(edited.error()));
  return save_after_rewrite(*objects);
}

Result<SharedBytes> rewrite_page_drawing(const OpenDocument& document, const SharedBytes& snapshot, uint32_t page,
                                         const PageCensus& before, const OperationsChangeMaker& make_change) {
  bool unchanged = false;
  auto rewritten = rewrite_page_objects(document, snapshot, page,
                                        [&](ObjectDocument& objects, QPDFObjectHandle page_object) -> Status {
    // Read anew in each run, since the drawing's handles belong to the document that run was
    // given.
    auto drawing = read_page_drawing(page_object, before);
    if (!drawing) return fail(std::move(drawing.error()));
    auto change = make_change(objects, *drawing);
    if (!change) return fail(std::move(change.error()));
    unchanged = change->changes_nothing();
    if (unchanged) return {};
    return write_page_operations(drawing->page, drawing->operations, *change);
  });
  // An edit that changes nothing still goes through the rewrite, and its bytes are dropped here.
  // rewritten is tested first because a second run that fails early leaves unchanged as the first
  // run set it.
  if (rewritten && unchanged) return snapshot;
  return rewritten;
}
