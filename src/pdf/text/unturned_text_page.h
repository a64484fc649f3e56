#pragma once
// The PDFium text page of a loaded page, read as PDFium reads the page
// without its /Rotate turn.
//
// PDFium orders a page's text objects by where they stand on the page as
// displayed: consecutive objects at the same displayed height are sorted
// left to right. On a turned page that height runs across the lines, so a
// column of lines that start at the same place comes out last line first (a
// quarter turn) and the pieces of one line come out reversed (a half turn);
// the breaks it generates between lines and words follow the turned page as
// well. A turned page is therefore read from a copy of it in a scratch
// document with the turn removed: its characters then come in the order and
// with the breaks of the unturned page, and their boxes and matrices are in
// the same page space as the page's own. Should the copy fail, the page's
// own text is read. The page's document is only read, never changed.

#include <cstdint>
#include <optional>

#include "pdf/document/pdfium_document.h"
#include "pdf/engine/pdfium_api.h"
#include "pdf/text/baseline_frame.h"
#include "pdf/text/pdfium_text_page.h"
#include "pdf/view/page_matrix.h"

class UnturnedTextPage {
 public:
  // page is page index of document, loaded; both must outlive this object.
  // Engine thread (or a text helper's) only.
  UnturnedTextPage(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t index, FPDF_PAGE page);
  UnturnedTextPage(const UnturnedTextPage&) = delete;
  UnturnedTextPage& operator=(const UnturnedTextPage&) = delete;

  // Null when PDFium could not read the page's text.
  FPDF_TEXTPAGE get() const { return text_ ? text_->get() : nullptr; }
  explicit operator bool() const { return get() != nullptr; }

 private:
  // Closed in reverse order: the text page, then the copied page, then the
  // scratch document.
  std::optional<PdfiumDocument> scratch_;
  std::optional<PdfiumPage> copy_;
  std::optional<PdfiumTextPage> text_;
};

// The direction character index of text runs in view space, from its text
// matrix (page space) and the page-to-view matrix; rightwards when the
// matrix cannot be read.
BaselineTurn character_turn(const PdfiumApi& api, FPDF_TEXTPAGE text, int index, const PageMatrix& view);
