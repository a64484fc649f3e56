#pragma once
// Reading the annotations of a document at the object level for
// "pdf_annotate_list": every annotation the program can show (links,
// pop-ups and form widgets excepted), pages in order and each page's in
// the order of its /Annots.

#include <optional>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/annotate/annotation_info.h"
#include "pdf/engine/engine.h"
#include "pdf/objects/object_id.h"
#include "pdf/view/page_matrix.h"

// One annotation dictionary as listed; none when it is not listed (no
// usable /Subtype, a link, pop-up or widget, no four-number /Rect).
std::optional<AnnotationInfo> read_annotation(uint32_t page, const PageMatrix& transform,
                                              std::optional<ObjectId> id, QPDFObjectHandle annotation);

std::vector<AnnotationInfo> list_annotations(QPDF& qpdf);

// The JSON array of the document's annotations, from its cached object
// view. Errors: "DOCUMENT_NOT_FOUND", "PDFIUM_ERROR", "PDF_PARSE_FAILED".
Result<Json> list_annotations_job(Engine& engine, DocumentId id);
