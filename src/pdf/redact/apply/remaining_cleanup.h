#pragma once
// Where a redaction's texts remain outside page content, asked again at any
// revision, and taken out, on the person's word, of the places the program
// can change: bookmark titles, form fields, links and comments. The
// document information and the XMP metadata go with the removal of hidden
// information (sanitize.h). Engine thread.

#include <string>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/redact/apply/redacted_terms.h"
#include "pdf/rewrite/object_document.h"

// The places (remaining_terms.h) where the texts occur in the document as it
// is now, as a JSON array; the document is not touched. Errors:
// "DOCUMENT_NOT_FOUND", "PDFIUM_ERROR", "PDF_PARSE_FAILED".
Result<Json> remaining_report(Engine& engine, DocumentId id, const std::vector<std::string>& texts);

// Takes the terms out of the titles of the bookmarks that hold one (the
// others stay as they are) and out of the tooltips, values, default values
// and options of the fields that hold one (appearances drawn again), and
// deletes the links whose address holds one and the comments that hold one,
// with their pop-ups. Answers whether anything changed. Object-level;
// callers run it inside object_layer_call.
Result<bool> take_out_remaining_terms(ObjectDocument& document, const RedactedTerms& terms);

// That change as one undo step "remove_redacted_text", answering {"state",
// "remaining"} (the places that still hold a text afterwards: the document
// information and metadata). Errors: "NOTHING_TO_REMOVE" when none of those
// places holds a text (the document stays as it was), then those of the
// rewrite round trip.
Result<Json> remove_remaining_terms(Engine& engine, DocumentId id, const std::vector<std::string>& texts);
