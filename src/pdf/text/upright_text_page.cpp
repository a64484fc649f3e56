#include "pdf/text/upright_text_page.h"

#include <algorithm>
#include <array>

namespace {

using TurnCounts = std::array<size_t, 4>;

BaselineTurn turn_in_view(const FS_MATRIX& m, const PageMatrix& view) {
  // The baseline runs along the matrix's first column in page space.
  return baseline_turn(view.a * m.a + view.c * m.b, view.b * m.a + view.d * m.b);
}

// The turns, in view space, of the page's own text objects (text inside
// form XObjects is not looked at); their matrices include the CTM.
TurnCounts text_object_turns(const PdfiumApi& api, FPDF_PAGE page, const PageMatrix& view) {
  TurnCounts counts{};
  const int objects = std::max(0, api.FPDFPage_CountObjects(page));
  for (int i = 0; i < objects; ++i) {
    FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(page, i);
    FS_MATRIX m{};
    if (object && api.FPDFPageObj_GetType(object) == kFpdfPageObjText && api.FPDFPageObj_GetMatrix(object, &m)) {
      ++counts[turn_in_view(m, view)];
    }
  }
  return counts;
}

// The turns, in view space, of the characters of a text page.
TurnCounts character_turns(const PdfiumApi& api, FPDF_TEXTPAGE text, const PageMatrix& view) {
  TurnCounts counts{};
  const int count = std::max(0, api.FPDFText_CountChars(text));
  for (int i = 0; i < count; ++i) {
    if (api.FPDFText_IsGenerated(text, i) != 1) ++counts[character_turn(api, text, i, view)];
  }
  return counts;
}

bool counted_any(const TurnCounts& counts) {
  return std::ranges::any_of(counts, [](size_t n) { return n > 0; });
}

// The most frequent turn (the smaller one on a tie).
BaselineTurn usual(const TurnCounts& counts) {
  return static_cast<BaselineTurn>(std::ranges::max_element(counts) - counts.begin());
}

}  // namespace

UprightTextPage::UprightTextPage(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t index, FPDF_PAGE page,
                                 const PageMatrix& view) {
  const int rotation = api.FPDFPage_GetRotation(page);
  if (rotation > 0) {
    // Most pages tell their text's turn by their text objects; a page whose
    // text sits in form XObjects is counted by its characters.
    TurnCounts counts = text_object_turns(api, page, view);
    if (!counted_any(counts)) {
      text_.emplace(api, api.FPDFText_LoadPage(page));
      if (*text_) counts = character_turns(api, text_->get(), view);
    }
    // Turning the page back by its text's turn stands the text upright.
    const BaselineTurn turn = usual(counts);
    if (turn != 0 && read_copy(api, document, index, (rotation + 4 - turn) % 4)) return;
  }
  if (!text_) text_.emplace(api, api.FPDFText_LoadPage(page));
}

bool UprightTextPage::read_copy(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t index, int rotation) {
  FPDF_DOCUMENT created = api.FPDF_CreateNewDocument();
  if (!created) return false;
  scratch_.emplace(api, created, nullptr);
  const int pages[] = {static_cast<int>(index)};
  if (!api.FPDF_ImportPagesByIndex(scratch_->get(), document, pages, 1, 0)) return false;
  copy_.emplace(api, api.FPDF_LoadPage(scratch_->get(), 0));
  if (!*copy_) return false;
  api.FPDFPage_SetRotation(copy_->get(), rotation);
  PdfiumTextPage upright(api, api.FPDFText_LoadPage(copy_->get()));
  if (!upright) return false;
  text_.reset();
  text_.emplace(std::move(upright));
  return true;
}

BaselineTurn character_turn(const PdfiumApi& api, FPDF_TEXTPAGE text, int index, const PageMatrix& view) {
  FS_MATRIX m{};
  if (!api.FPDFText_GetMatrix(text, index, &m)) return 0;
  return turn_in_view(m, view);
}
