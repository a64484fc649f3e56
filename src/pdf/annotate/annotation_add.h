#pragma once
// Adding one annotation to a page from a Spec ("pdf_annotate_add"): the
// kind's defaults and checks, the quadrilaterals of a text markup from
// character ranges, the image of an image stamp, and the object-level edit
// that writes the dictionary and its appearance and appends it to the
// page's /Annots, as one undo step "add_<kind>". Engine thread.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/annotate/annotation_spec.h"
#include "pdf/engine/engine.h"
#include "pdf/text/page_text.h"

// x and y page coordinates (lib/rect.h), 0 <= w < 100,000 and
// 0 <= h < 100,000.
bool is_valid_rect(const Box4& rect);

// Advances it to past the first rectangle that is valid and of a positive
// size, and returns that rectangle; none when the range runs out.
template <class It>
std::optional<Box4> first_valid_rect(It& it, It end) {
  while (it != end) {
    const Box4 rect = *it++;
    if (is_valid_rect(rect) && rect.w > 0 && rect.h > 0) return rect;
  }
  return std::nullopt;
}

// An annotation's opacity limited to 0.05..1 and its line width to 0..48;
// a value that is not finite becomes 1.
float limited_opacity(float value);
float limited_width(float value);

void keep_nonempty_strokes(std::vector<std::vector<AnnotationPoint>>& strokes);

// The marked rectangles of character ranges [start, end) (either order, cut
// at the text's length): each character once, white space and characters
// without a box skipped, neighbours on one line joined.
std::vector<Rect> quads_from_ranges(const PageText& text, const std::vector<std::pair<uint64_t, uint64_t>>& ranges);

// The author of new annotations: $USERNAME when set and valid UTF-8, else
// $USER; none when the chosen value is blank.
std::optional<std::string> annotation_author();

// Adds the annotation and answers its id text ("12 0"). Errors:
// "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "INVALID_ANNOTATION",
// "NO_TEXT_SELECTED", the image errors (annotation_image.h),
// "PDFIUM_UNAVAILABLE", "PDFIUM_ERROR", "PDF_PARSE_FAILED",
// "PDF_EDIT_FAILED", "SAVE_FAILED". A failure leaves the document's content
// as it was; one inside the object-level edit still moves its revision on
// (apply_annotation_edit).
Result<std::string> add_annotation(Engine& engine, DocumentId doc, uint32_t page, const Spec& spec);

// {"state": DocumentState, "id": text}.
Result<Json> add_annotation_job(Engine& engine, DocumentId doc, uint32_t page, const Spec& spec);
