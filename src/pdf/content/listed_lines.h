#pragma once
// What the object list shows of a page's texts beyond PDFium's reading of
// each object: the blanks of a run of blanks drawn by codes, which the text
// page reads as one (it keeps one blank of a run on a line), restored from
// the page's content, and a retyped line this program drew in several fonts
// (retyped_lines.h) as one entry. The content is read only where PDFium's
// reading shows that a text may have lost a blank or a text carries this
// program's mark. Engine thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/command_error.h"
#include "pdf/engine/pdfium_api.h"
#include "pdf/rewrite/object_view_cache.h"

// A retyped line listed as one object: the page objects [first, end), whose
// font, size and colour are those of the object at own (in the line's own
// font).
struct ListedLine {
  size_t first = 0;
  size_t end = 0;
  size_t own = 0;
};

struct ListedTexts {
  // One text per page object index (empty where the object is not a text;
  // the line's text at its first object).
  std::vector<std::string> texts;
  std::vector<ListedLine> lines;
};

// The listed texts of the page at page_index, loaded as page, with
// text_page a text page of it and texts what page_object_texts read from it.
// view gives the document's shared object-level parse, asked for only when
// the content has to be read; when it or the content cannot be read, texts
// stay as PDFium reads them.
ListedTexts listed_texts(const PdfiumApi& api, FPDF_PAGE page, FPDF_TEXTPAGE text_page, uint32_t page_index,
                         std::vector<std::string> texts, const std::function<Result<ObjectView>()>& view);

// listed (PDFium's reading of a text) with the blanks of drawn (the
// characters its codes show, every blank of a run) that it lacks put back;
// listed as it is when the two differ otherwise. Pure.
std::u32string with_drawn_blanks(std::u32string_view listed, std::u32string_view drawn);
