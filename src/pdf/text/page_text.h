#pragma once
// The characters of a page in PDFium's extraction order, each with one
// rectangle in view space: the record that selection, search, redaction,
// export and comparison all start from. One entry per character: a
// character beyond U+FFFF, which PDFium gives as two indices (a surrogate
// pair), is one character with one box (text_page_chars.h). Indices count
// these characters, as the interface counts code points, and are exchanged
// between commands (segments, selections, search hits). A page
// turned by /Rotate is read as PDFium reads it with its text upright (see
// upright_text_page.h), so its characters come in the same order as on the
// same page without the turn.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/command_error.h"
#include "lib/rect.h"
#include "pdf/engine/engine.h"
#include "pdf/text/baseline_frame.h"

class CompactPageText;

struct PageText {
  // One Unicode scalar value per character; anything else (a lone
  // surrogate) reads as U+FFFD.
  std::u32string chars;
  // One box per character, same order. Empty (0, 0, 0, 0) for CR, LF,
  // characters PDFium generated itself, and characters without a box; a box
  // counts as present only when w > 0 and h > 0.
  std::vector<Rect> boxes;
  // The direction each character's baseline runs in view space, same order;
  // empty when every baseline runs rightwards (upright text, most pages).
  std::vector<BaselineTurn> turns;

  BaselineTurn turn(size_t i) const { return i < turns.size() ? turns[i] : 0; }
  size_t memory_bytes() const {
    return chars.size() * (sizeof(char32_t) + sizeof(Rect)) + turns.size() * sizeof(BaselineTurn);
  }
};

// Immutable once built; holders may keep it after the cache dropped it.
using SharedPageText = std::shared_ptr<const PageText>;

// At most this many pages sit in a document's page_text cache.
inline constexpr size_t kPageTextCacheLimit = 96;
// Bytes of page text a document keeps for repeated searches.
inline constexpr size_t kSearchTextBudget = 64u << 20;

// Extracts the text of a loaded page, page index of document. "PDFIUM_ERROR"
// when PDFium cannot open its text; characters whose box, flags or matrix
// cannot be read get an empty box or an upright baseline. On the thread that
// loaded PDFium (the engine thread, or a text helper's); document and page
// must stay open during the call.
Result<SharedPageText> build_page_text(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t index,
                                       FPDF_PAGE page);

// The cached text of a page of an open document, extracted on first use.
// When the cache already holds kPageTextCacheLimit pages it is emptied
// before the new page goes in. Errors: "DOCUMENT_NOT_FOUND",
// "PAGE_OUT_OF_RANGE", "PDFIUM_ERROR" (the cache is then unchanged).
Result<SharedPageText> page_text(Engine& engine, DocumentId doc, uint32_t page);

// page_text for searches: also keeps the text in the document's search store
// (while it has room) and answers from it first, so that searching a long
// document again does not extract its pages again. Same errors.
Result<SharedPageText> page_text_for_search(Engine& engine, DocumentId doc, uint32_t page);

// page_text_for_search for a text extracted elsewhere (by a text helper from
// the same content): kept by the same rules as if it had been extracted
// here; a text the document already holds for the page wins. Errors:
// "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE".
Result<SharedPageText> keep_page_text_for_search(Engine& engine, DocumentId doc, uint32_t page,
                                                 SharedPageText text);

// Every page's text in page order, as the document's search store holds it,
// when the store holds every page; otherwise empty.
std::vector<std::shared_ptr<const CompactPageText>> all_kept_for_search(const OpenDocument& document);

// Drops every page text the document holds. Called after every change.
void clear_text_cache(OpenDocument& document);
