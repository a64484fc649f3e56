#pragma once
// Changing one existing annotation ("pdf_annotate_update"): the annotation
// is read as the listing reads it, the Spec is laid over it, and its
// dictionary is rewritten in place (same object number, same place in its
// page's /Annots) with a fresh generated appearance, as one undo step
// "edit_annotation". Engine thread.

#include <string>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/annotate/annotation_spec.h"
#include "pdf/engine/engine.h"

// Answers the DocumentState. Errors: "ANNOTATION_NOT_FOUND" (an id that is
// no object id, names no annotation a page lists, or one the listing leaves
// out), "ANNOTATION_READ_ONLY" (kind other), "INVALID_ANNOTATION" (the
// rectangle after the changes), "PDFIUM_UNAVAILABLE", "DOCUMENT_NOT_FOUND",
// "PDFIUM_ERROR", "PDF_PARSE_FAILED", "PDF_EDIT_FAILED", "SAVE_FAILED". A
// failure leaves the document as it was.
Result<Json> edit_annotation(Engine& engine, DocumentId doc, const std::string& id, const Spec& spec);
