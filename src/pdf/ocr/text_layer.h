#pragma once
// The invisible text layer: one composite font without glyph data
// ("QuorvaneOCR", every glyph half an em wide, codes = Unicode of the basic
// multilingual plane) and, on each recognised page, a content stream that
// draws the runs in text render mode 3, which paints nothing. The former
// content is enclosed (enclose_page_content) so that the text is drawn in
// the page's default coordinate system.

#include <cstdint>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/ocr/ocr_types.h"

// The resource name of the text layer's font.
inline constexpr const char* kOcrFontResource = "/QvOcrF";

// Three decimals, trailing zeros and point removed, "-0" as "0":
// 12.3456 gives "12.346", -0.0001 "0".
std::string format_ocr_number(float value);

// The ToUnicode CMap mapping every two-byte code outside the surrogates to
// the character of the same number, in 248 ranges of 256 codes.
std::string ocr_to_unicode_cmap();

// The text stream of one page: BT, 3 Tr, /QvOcrF 1 Tf, one "Tm <hex> Tj"
// line per run, ET. A character above U+FFFF, below U+0020 or a surrogate
// is written as FFFD.
std::string ocr_text_content(const std::vector<OcrRun>& runs);

// Adds the font and the text streams to a loaded, unencrypted document and
// wires them into the pages. Errors: "PAGE_OUT_OF_RANGE" (a page index the
// page tree does not have), "OCR_WRITE_FAILED" with the object layer's text.
Status add_ocr_text_layer(QPDF& qpdf, const std::vector<OcrPage>& pages);

struct OcrCommitRequest {
  std::vector<OcrPage> pages;
  // The document's revision when recognition started.
  uint64_t revision = 0;
  DocumentId document = 0;
  uint32_t skipped = 0;
};

struct OcrOutcome {
  Json state;
  uint32_t skipped = 0;
};

// The commit, on the engine thread: refuses with "DOCUMENT_CHANGED" when
// the revision moved; without pages answers the unchanged state and records
// nothing; otherwise writes the layer at the object level and installs it as
// one undo step "ocr". Errors: "DOCUMENT_NOT_FOUND", "DOCUMENT_CHANGED",
// "PDFIUM_UNAVAILABLE", "PDFIUM_ERROR", "OCR_ENCRYPTED" (the file carries an
// encryption dictionary, even one of a permissions password alone),
// "PAGE_OUT_OF_RANGE", "OCR_WRITE_FAILED". Every failure leaves the document,
// its revision and its history as they were.
Result<OcrOutcome> commit_ocr_text_layer(Engine& engine, const OcrCommitRequest& request);
