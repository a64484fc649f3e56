#pragma once
// The stamp operations on an open document. Each runs on the engine thread as
// one object-level rewrite (pdf/rewrite/rewrite_round_trip.h): the document's
// bytes are loaded with its password before any option is checked, so a
// document the object level cannot read reports "PDF_REWRITE_FAILED" first;
// every failure leaves the document, its history and its revision as they
// were. Page indices are positions in the object-level page list, which must
// agree in length with PDFium's ("PDF_REWRITE_FAILED" otherwise).
//
// Resource names come from namer (the process's by default); tests pass
// their own to play a program restart.

#include <string>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/stamp/resource_names.h"
#include "pdf/stamp/stamp_model.h"

// "add_bates", "add_page_numbers", or "add_header_footer" for the other kinds.
std::string text_stamp_label(StampKind kind);

// Writes the items' texts in their slots along the displayed top and bottom
// edges of each selected page, in front of the content ("{n}" counts the
// selected pages from start, zero-padded to digits; "{total}" is the last
// number). Errors in this order: "DOCUMENT_NOT_FOUND", "PDFIUM_ERROR",
// "PDF_REWRITE_FAILED", "INVALID_STAMP" (kind watermark or background),
// "INVALID_COLOR", "EMPTY_TEXT", "NO_PAGES", "PAGE_OUT_OF_RANGE", the font
// errors, "PDF_REWRITE_FAILED", PDFium's open errors.
Result<Json> add_text_stamp(Engine& engine, DocumentId id, const TextStamp& options, const std::string& label,
                            ResourceNamer& namer = process_resource_namer());

// A text and/or an image centred on each selected page, turned and made
// translucent, in front of or behind the content. Undo label "add_watermark".
// Errors in this order: the document errors, the image file's errors,
// "EMPTY_WATERMARK", "NO_PAGES", "PAGE_OUT_OF_RANGE", "INVALID_COLOR", the
// font errors, "PDF_REWRITE_FAILED", PDFium's open errors.
Result<Json> add_watermark(Engine& engine, DocumentId id, const Watermark& options,
                           ResourceNamer& namer = process_resource_namer());

// Fills the visible box of each selected page with the colour under
// everything else, replacing the page's earlier background. Undo label
// "add_background". Errors: the document errors, "INVALID_COLOR", "NO_PAGES",
// "PAGE_OUT_OF_RANGE", "PDF_REWRITE_FAILED", PDFium's open errors.
Result<Json> add_background(Engine& engine, DocumentId id, const std::string& color,
                            const std::optional<std::vector<uint32_t>>& pages);

// The JSON names of the kinds present in any page's "/Contents", in kind
// order. Changes nothing. Errors: "DOCUMENT_NOT_FOUND", "PDFIUM_ERROR",
// "PDF_REWRITE_FAILED".
Result<Json> list_stamps(Engine& engine, DocumentId id);

// Takes every stamp of the kinds (empty: all kinds) off every page; objects
// nothing refers to any more leave the file. Undo label "remove_stamps".
// Errors: the document errors, "NOTHING_TO_REMOVE" (no history entry),
// "PDF_REWRITE_FAILED", PDFium's open errors.
Result<Json> remove_stamps(Engine& engine, DocumentId id, std::vector<StampKind> kinds);
