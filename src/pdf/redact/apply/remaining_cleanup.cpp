/*
 * Reports where a redaction's texts still stand outside page content and takes them out of the
 * places that can be edited. The report reads a loaded object view and changes nothing. The
 * removal runs inside apply_rewrite_edit, whose callback edits the document and then searches it
 * again, so the answer describes the state after the edit. Both paths use the finders of
 * remaining_terms, so a text is matched the same way when it is reported and when it is removed.
 * All targets are gathered before the first write.
 */
#include "pdf/redact/apply/remaining_cleanup.h"

#include <set>
#include <unordered_set>

#include "pdf/annotate/delete_annotation.h"
#include "pdf/objects/object_id.h"
#include "pdf/objects/object_readers.h"
#include "pdf/objects/object_writers.h"
#include "pdf/objects/text_string.h"
#include "pdf/redact/apply/redacted_fields.h"
#include "pdf/redact/apply/remaining_terms.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/object_view.h"
#include "pdf/rewrite/rewrite_round_trip.h"

namespace {

Json places_json(const std::vector<std::string>& places) {
  Json list = Json::array();
  for (const std::string& place : places) list.push_back(place);
  return list;
}

void take_out_of_titles(const std::vector<QPDFObjectHandle>& bookmarks, const RedactedTerms& terms) {
  for (QPDFObjectHandle item : bookmarks) {
    // without() yields a value only when there is something to rewrite; otherwise the title keeps
    // its original bytes and encoding.
    if (auto title = terms.without(string_object_text(item.getKey("/Title")))) {
      item.replaceKey("/Title", pdf_text_string(*title));
    }
  }
}

// Annotations of their own go through the annotation removal, which takes
// their pop-ups with them; those written into a page's "/Annots" are taken
// out of it (and their pop-ups with them).
Status delete_annotations(QPDF& qpdf, const std::vector<QPDFObjectHandle>& annotations) {
  std::vector<ObjectId> ids;
  // An annotation written directly into the array has no object number, so it is recognised by the
  // address of the object its handles share. The caller's handles keep those objects alive, which
  // keeps the addresses valid during the search.
  std::unordered_set<const void*> direct;
  for (QPDFObjectHandle annot : annotations) {
    if (auto id = reference_id(annot)) ids.push_back(*id);
    else direct.insert(annot.getObjectPtr());
  }
  if (!direct.empty()) {
    for (QPDFObjectHandle page : qpdf.getAllPages()) {
      std::vector<QPDFObjectHandle> kept;
      bool dropped = false;
      for (QPDFObjectHandle& annot : page_annots(page)) {
        // Indirect annotations stay in the list here even when they are to be deleted:
        // remove_annotations deals with them by id below.
        if (annot.isIndirect() || !direct.contains(annot.getObjectPtr())) {
          kept.push_back(annot);
          continue;
        }
        dropped = true;
        // The pop-up is an object of its own even when its annotation is not, so it joins the ids
        // removed at the end.
        if (auto popup = reference_id(annot.getKey("/Popup"))) ids.push_back(*popup);
      }
      if (dropped) {
        if (auto written = set_page_annots(page, kept); !written) return written;
      }
    }
  }
  if (ids.empty()) return {};
  return remove_annotations(qpdf, ids);
}

}  // namespace

Result<Json> remaining_report(Engine& engine, DocumentId id, const std::vector<std::string>& texts) {
  auto view = load_object_view(engine, id);
  if (!view) return fail(std::move(view.error()));
  return object_layer_call("PDF_PARSE_FAILED", [&]() -> Result<Json> {
    return places_json(remaining_places((*view)->qpdf(), RedactedTerms(texts)));
  });
}

Result<bool> take_out_remaining_terms(ObjectDocument& document, const RedactedTerms& terms) {
  QPDF& qpdf = document.qpdf();
  const std::vector<QPDFObjectHandle> bookmarks = bookmarks_holding(qpdf, terms);
  const std::vector<QPDFObjectHandle> fields = fields_holding(qpdf, terms);
  const std::vector<QPDFObjectHandle> annotations = page_annotations(qpdf);
  std::vector<QPDFObjectHandle> deleted = links_holding(annotations, terms);
  // comments_holding skips links, so the two lists never name the same annotation through
  // different finders.
  for (QPDFObjectHandle& comment : comments_holding(annotations, terms)) deleted.push_back(comment);
  // Nothing has been written up to here, so false means an untouched document. Terms that stand
  // only in the document information or the metadata also end here, since neither is looked at.
  if (bookmarks.empty() && fields.empty() && deleted.empty()) return false;

  take_out_of_titles(bookmarks, terms);
  // Fields are objects of their own: their appearances are drawn by id.
  std::set<QPDFObjGen> field_ids;
  for (QPDFObjectHandle field : fields) {
    if (field.isIndirect()) field_ids.insert(field.getObjGen());
  }
  clear_redacted_field_texts(document, field_ids, terms);
  if (auto removed = delete_annotations(qpdf, deleted); !removed) return fail(std::move(removed.error()));
  return true;
}

Result<Json> remove_remaining_terms(Engine& engine, DocumentId id, const std::vector<std::string>& texts) {
  const RedactedTerms terms(texts);
  std::vector<std::string> remaining;
  auto state = apply_rewrite_edit(engine, id, "remove_redacted_text", [&](ObjectDocument& document) -> Status {
    auto changed = take_out_remaining_terms(document, terms);
    if (!changed) return fail(std::move(changed.error()));
    if (!*changed) return fail(command_error("NOTHING_TO_REMOVE"));
    // Searched inside the callback, while the edited document is at hand, and after the removal,
    // so only what survived it is listed.
    remaining = remaining_places(document.qpdf(), terms);
    return {};
  });
  if (!state) return fail(std::move(state.error()));
  Json answer = Json::object();
  answer["state"] = std::move(*state);
  answer["remaining"] = places_json(remaining);
  return answer;
}
