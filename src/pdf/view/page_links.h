#pragma once
// The clickable links of one page, with their rectangles in view space, for
// opening web and mail addresses and jumping to pages. Engine thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/command_error.h"
#include "lib/json.h"
#include "lib/rect.h"
#include "pdf/engine/engine.h"

struct PageLink {
  Rect rect;
  // A web or mail address ("https://", "http://" or "mailto:" in any case),
  // trimmed, in its own case.
  std::optional<std::string> uri;
  // 0-based page the link leads to inside the document.
  std::optional<uint32_t> page;
};

// The links of a page in PDFium's order; links without a usable rectangle,
// and links with neither an address nor a page, are left out. Errors:
// "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "PDFIUM_ERROR" when the page
// cannot be loaded.
Result<std::vector<PageLink>> page_links(Engine& engine, DocumentId id, uint32_t page);

// [{"rect", "uri", "page"}, ...] as "pdf_links" answers.
Json page_links_json(const std::vector<PageLink>& links);
