#pragma once
// The PDFium text page of a loaded page, read with the page turned so that
// its text stands upright.
//
// PDFium orders a page's text objects by where they stand on the page as
// displayed: consecutive objects at the same displayed height are sorted
// left to right. When the text does not stand upright as displayed (a page
// turned by /Rotate whose content is not turned back), that height runs
// across the lines, so a column of lines that start at the same place comes
// out last line first (a quarter turn) and the pieces of one line come out
// reversed (a half turn); the breaks PDFium generates between lines and
// words follow the turned page as well. Such a page is therefore read from
// a copy in a scratch document whose /Rotate stands most of its text
// objects upright (most of its characters, when all its text sits in form
// XObjects): the characters then come in the order and with the breaks of the
// page unturned, and their boxes and matrices are in the same page space as
// the page's own. A page without a turn, or whose text already stands
// upright as displayed (a landscape page turned by /Rotate with its content
// turned back), is read as it is; so is a page whose copy cannot be made.
// The page's document is only read, never changed.

#include <cstdint>
#include <optional>

#include "pdf/document/pdfium_document.h"
#include "pdf/engine/pdfium_api.h"
#include "pdf/text/baseline_frame.h"
#include "pdf/text/pdfium_text_page.h"
#include "pdf/view/page_matrix.h"

class UprightTextPage {
 public:
  // page is page index of document, loaded, and view its page-to-view
  // matrix; document and page must outlive this object. Engine thread (or a
  // text helper's) only.
  UprightTextPage(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t index, FPDF_PAGE page,
                  const PageMatrix& view);
  UprightTextPage(const UprightTextPage&) = delete;
  UprightTextPage& operator=(const UprightTextPage&) = delete;

  // Null when PDFium could not read the page's text.
  FPDF_TEXTPAGE get() const { return text_ ? text_->get() : nullptr; }
  explicit operator bool() const { return get() != nullptr; }

 private:
  // Reads the text of a copy of the page with the given /Rotate (quarter
  // turns); false, leaving text_ as it was, when any step fails.
  bool read_copy(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t index, int rotation);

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
