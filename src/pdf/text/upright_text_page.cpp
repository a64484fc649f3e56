#include "pdf/text/upright_text_page.h"

#include <algorithm>
#include <array>

namespace {

// The turn most of the page's own characters have in view space (the
// smaller turn on a tie); 0 for a page without any.
BaselineTurn usual_turn(const PdfiumApi& api, FPDF_TEXTPAGE text, const PageMatrix& view) {
  std::array<size_t, 4> counts{};
  const int count = std::max(0, api.FPDFText_CountChars(text));
  for (int i = 0; i < count; ++i) {
    if (api.FPDFText_IsGenerated(text, i) != 1) ++counts[character_turn(api, text, i, view) % 4];
  }
  return static_cast<BaselineTurn>(std::ranges::max_element(counts) - counts.begin());
}

}  // namespace

UprightTextPage::UprightTextPage(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t index, FPDF_PAGE page,
                                 const PageMatrix& view) {
  text_.emplace(api, api.FPDFText_LoadPage(page));
  const int rotation = api.FPDFPage_GetRotation(page);
  if (!*text_ || rotation <= 0) return;
  const BaselineTurn turn = usual_turn(api, text_->get(), view);
  if (turn == 0) return;

  // Turning the page back by the text's turn stands the text upright.
  FPDF_DOCUMENT created = api.FPDF_CreateNewDocument();
  if (!created) return;
  scratch_.emplace(api, created, nullptr);
  const int pages[] = {static_cast<int>(index)};
  if (!api.FPDF_ImportPagesByIndex(scratch_->get(), document, pages, 1, 0)) return;
  copy_.emplace(api, api.FPDF_LoadPage(scratch_->get(), 0));
  if (!*copy_) return;
  api.FPDFPage_SetRotation(copy_->get(), (rotation + 4 - turn) % 4);
  PdfiumTextPage upright(api, api.FPDFText_LoadPage(copy_->get()));
  if (!upright) return;
  text_.reset();
  text_.emplace(std::move(upright));
}

BaselineTurn character_turn(const PdfiumApi& api, FPDF_TEXTPAGE text, int index, const PageMatrix& view) {
  FS_MATRIX m{};
  if (!api.FPDFText_GetMatrix(text, index, &m)) return 0;
  // The baseline runs along the matrix's first column in page space.
  return baseline_turn(view.a * m.a + view.c * m.b, view.b * m.a + view.d * m.b);
}
