#pragma once
// Places recognised words as invisible text runs in a page's PDF user
// space. The text layer's font draws every glyph half an em wide, so each
// run is scaled horizontally to cover its word's box and, when it ends with
// a blank, the gap up to the next word: selection and search then highlight
// the words where the image shows them. Pure; any thread.

#include <vector>

#include "pdf/ocr/ocr_types.h"
#include "pdf/view/page_matrix.h"

// lines: boxes in pixels of an image rendered at scale pixels per point;
// view: the page's page-to-view matrix. Words with blank text or a box
// without area are dropped, and a page whose matrix cannot be inverted
// yields no runs. All arithmetic in 32-bit floats.
std::vector<OcrRun> layout_runs(const std::vector<OcrLine>& lines, const PageMatrix& view, float scale);

// The ranges whose neighbours are set without a blank between words:
// U+3000-U+303F, U+3040-U+30FF, U+3400-U+4DBF, U+4E00-U+9FFF, U+F900-U+FAFF,
// U+FF00-U+FFEF.
bool is_cjk(char32_t c);
