#pragma once
// When PDFium writes a page's content it drops the page's resource entries
// that none of the objects it lists names itself. A form XObject without
// resources of its own is drawn with the page's, so the images, fonts and
// graphics states it names go missing for every reader. Edits made through
// PDFium put them back here, at the object level. Engine thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "lib/bytes.h"
#include "lib/command_error.h"

// What keep_page_resources gives.
struct KeptPage {
  SharedBytes bytes;
  // The page in bytes draws everything the page in before drew from the
  // same content streams, unchanged and in the same order ahead of what was
  // added, with the same resources under the same names: the objects the
  // page had are drawn from exactly what drew them before, so their texts
  // cannot read otherwise. False when that could not be shown (nothing is
  // refused for it; the caller then compares the texts themselves).
  bool drawing_kept = false;
};

// after, with every entry of the page's resource dictionaries in before
// (fonts, images and forms, graphics states, colour spaces, patterns,
// shadings, properties) that the page in after no longer holds set again:
// to the same object when after still holds it, else to a copy of it from
// before. after as it is when nothing was dropped, or when the object-level
// reader cannot open either document (drawing_kept false). Both documents
// open with password. Errors: "PDF_REWRITE_FAILED" (writing the result).
Result<KeptPage> keep_page_resources(const SharedBytes& before, const SharedBytes& after, uint32_t page,
                                     const std::optional<std::string>& password);
