#pragma once
// Adding pages to an open document: a blank page, or the pages of PDF files
// and one page per image file. Each runs on the engine thread as one edit
// (see pdf/history/edit_protocol.h); a failure part-way leaves the document
// as it was before the call.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"

// Sides of a blank page, in points, both ends included.
inline constexpr float kMinPageSide = 36;
inline constexpr float kMaxPageSide = 14400;

// True for a side within kMinPageSide..kMaxPageSide (NaN is not).
bool is_valid_page_side(float side);

// Inserts an empty width x height page so that it gets index at (at may be
// the page count: the page is appended). Undo label "insert_blank_page".
// Errors, in this order: "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE",
// "INVALID_PAGE_SIZE", "PDFIUM_ERROR".
Result<Json> insert_blank_page(Engine& engine, DocumentId id, uint32_t at, float width, float height);

struct ImagePageSize {
  float width = 0;
  float height = 0;
};

// The page an image of that many pixels fills: 0.75 point per pixel, the
// longer side brought down to 1440 points, each side at least 36.
ImagePageSize image_page_size(uint32_t width_pixels, uint32_t height_pixels);

// Inserts, in the order of paths, every page of each PDF file (opened with
// password when one is given) and one page per PNG or JPEG file, the first
// at index at. Every file is read before the document is touched; the
// pages are copied at the object level with their annotations and form
// fields (an image becomes a one-page PDF first). Undo label
// "insert_pages". Answers {"state": DocumentState, "inserted": n}.
// Errors, in this order: "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE",
// "NO_FILES", "PDFIUM_UNAVAILABLE", the first file's reading error, the
// opening errors of a PDF file, "PDFIUM_ERROR" (an image page), then
// "PDF_REWRITE_FAILED" (the document unchanged; also when the object level
// reads another number of pages of the document or of a file than PDFium
// shows).
Result<Json> insert_pages(Engine& engine, DocumentId id, uint32_t at, const std::vector<std::string>& paths,
                          const std::optional<std::string>& password);
