#pragma once
// Deleting annotations by id ("pdf_annotate_delete"): their references and
// those of their pop-ups leave every page's /Annots, and the objects leave
// the document together with the appearance streams the program generated
// for them. Engine thread.

#include <span>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/objects/object_id.h"

// One undo step "delete_annotation". Every id text is read first: one
// without an object number is "ANNOTATION_NOT_FOUND" before the document is
// touched. Then the object-level change below, under the annotation edit
// protocol (a failure from there on advances the revision and leaves the
// content as it was). Errors: "ANNOTATION_NOT_FOUND", "PDF_EDIT_FAILED",
// "DOCUMENT_NOT_FOUND", "PDFIUM_ERROR", "PDF_PARSE_FAILED", "SAVE_FAILED".
Result<Json> delete_annotation(Engine& engine, DocumentId id, const std::vector<std::string>& ids);

// The change itself. The removal set is the ids and the pop-ups (/Popup
// references) of those that are dictionaries. Every page's /Annots loses
// the references to exactly these numbers and generations (direct
// dictionaries stay; an emptied array takes the key with it); each id
// taken out of a page then loses its generated appearances and leaves the
// object table, except a page, the page tree or the catalog, which only
// lose the reference. "ANNOTATION_NOT_FOUND" when no page listed any of
// them; "PDF_EDIT_FAILED" when a page's /Annots cannot be written.
Status remove_annotations(QPDF& qpdf, std::span<const ObjectId> ids);
