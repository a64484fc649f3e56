#include "pdf/render/page_drawing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lib/rounding.h"

PixelSize page_pixel_size(const PageSize& size, float scale) {
  const float width = size.width * scale;
  const float height = size.height * scale;
  return {std::max<int32_t>(1, round_to_i32(width)), std::max<int32_t>(1, round_to_i32(height))};
}

Result<PdfiumPage> load_page(const PdfiumDocument& pdf, uint32_t index) {
  FPDF_PAGE page = pdf.api().FPDF_LoadPage(pdf.get(), static_cast<int>(index));
  if (!page) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not load page " + std::to_string(index)));
  }
  return PdfiumPage(pdf.api(), page);
}

Result<PdfiumBitmap> create_bitmap(const PdfiumApi& api, int32_t width, int32_t height, uint8_t* pixels,
                                   int32_t stride) {
  FPDF_BITMAP bitmap = api.FPDFBitmap_CreateEx(width, height, kFpdfBitmapBgra, pixels, stride);
  if (!bitmap) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not create a " + std::to_string(width) +
                                                      " x " + std::to_string(height) + " bitmap"));
  }
  return PdfiumBitmap(api, bitmap);
}

void draw_page(const PdfiumDocument& pdf, const PdfiumPage& page, const PdfiumBitmap& bitmap,
               int32_t bitmap_width, int32_t bitmap_height, int32_t origin_x, int32_t origin_y,
               float scale, int extra_flags) {
  const PdfiumApi& api = pdf.api();
  const int32_t page_width = round_to_i32(api.FPDF_GetPageWidthF(page.get()) * scale);
  const int32_t page_height = round_to_i32(api.FPDF_GetPageHeightF(page.get()) * scale);

  // A lent buffer holds whatever memory held; where the page does not cover
  // the bitmap (a side that rounds to 0, a page whose stored size is a
  // fallback), clear it to what a fresh PDFium bitmap holds.
  const int64_t page_right = int64_t{origin_x} + page_width;
  const int64_t page_bottom = int64_t{origin_y} + page_height;
  if (origin_x > 0 || origin_y > 0 || page_right < bitmap_width || page_bottom < bitmap_height) {
    api.FPDFBitmap_FillRect(bitmap.get(), 0, 0, bitmap_width, bitmap_height, 0x00000000);
    api.FPDFBitmap_FillRect(bitmap.get(), origin_x, origin_y, page_width, page_height, 0xFFFFFFFF);
  } else if (auto* pixels = static_cast<uint8_t*>(api.FPDFBitmap_GetBuffer(bitmap.get()))) {
    // The page covers the whole bitmap: opaque white is every byte 0xFF, in
    // either byte order, and one memset writes it several times faster than
    // PDFium's pixel loop.
    std::memset(pixels, 0xFF, static_cast<size_t>(api.FPDFBitmap_GetStride(bitmap.get())) *
                                  static_cast<size_t>(bitmap_height));
  } else {
    api.FPDFBitmap_FillRect(bitmap.get(), origin_x, origin_y, page_width, page_height, 0xFFFFFFFF);
  }

  const int flags = kFpdfAnnot | extra_flags;
  api.FPDF_RenderPageBitmap(bitmap.get(), page.get(), origin_x, origin_y, page_width, page_height, 0, flags);
  if (FPDF_FORMHANDLE form = pdf.form()) {
    api.FPDF_FFLDraw(form, bitmap.get(), page.get(), origin_x, origin_y, page_width, page_height, 0, flags);
  }
}
