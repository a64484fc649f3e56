#pragma once
// Drawing one page into pixels with PDFium, shared by the interface's
// renders and the renders that background jobs ask for. Engine thread only.

#include <cstdint>

#include "lib/command_error.h"
#include "pdf/document/open_document.h"
#include "pdf/document/pdfium_document.h"

// PDFium's bitmap format with 8-bit blue, green, red and alpha per pixel.
inline constexpr int kFpdfBitmapBgra = 4;
// Render flags: draw annotations; write R, G, B, A instead of B, G, R, A.
inline constexpr int kFpdfAnnot = 0x01;
inline constexpr int kFpdfReverseByteOrder = 0x10;

// Owner of one PDFium bitmap (its own buffer or one the caller lends it).
class PdfiumBitmap {
 public:
  PdfiumBitmap(const PdfiumApi& api, FPDF_BITMAP bitmap) : api_(&api), bitmap_(bitmap) {}
  PdfiumBitmap(PdfiumBitmap&& other) noexcept : api_(other.api_), bitmap_(other.bitmap_) {
    other.bitmap_ = nullptr;
  }
  PdfiumBitmap& operator=(PdfiumBitmap&&) = delete;
  PdfiumBitmap(const PdfiumBitmap&) = delete;
  PdfiumBitmap& operator=(const PdfiumBitmap&) = delete;
  ~PdfiumBitmap() {
    if (bitmap_) api_->FPDFBitmap_Destroy(bitmap_);
  }
  FPDF_BITMAP get() const { return bitmap_; }
  explicit operator bool() const { return bitmap_ != nullptr; }

 private:
  const PdfiumApi* api_;
  FPDF_BITMAP bitmap_;
};

struct PixelSize {
  int32_t width = 1;
  int32_t height = 1;
};

// The size in pixels of a whole page at a scale: each side is the side in
// points times scale (a 32-bit float product), rounded half away from zero,
// saturated to 32 bits and at least 1.
PixelSize page_pixel_size(const PageSize& size, float scale);

// Loads a page by 0-based index; "PDFIUM_ERROR" when PDFium cannot.
Result<PdfiumPage> load_page(const PdfiumDocument& pdf, uint32_t index);

// A width x height BGRA bitmap. With pixels it draws into that memory (rows
// of stride bytes, which the caller keeps alive for the bitmap's life);
// without, PDFium allocates it zero-filled. "PDFIUM_ERROR" when PDFium
// cannot create it (too large, out of memory).
Result<PdfiumBitmap> create_bitmap(const PdfiumApi& api, int32_t width, int32_t height,
                                   uint8_t* pixels = nullptr, int32_t stride = 0);

// Draws the page into the bitmap with the page's top-left corner at
// (origin_x, origin_y): the page's pixel rectangle at scale is filled opaque
// white, the page and its annotations are drawn over it, then the form
// fields when the document has a form. Pixels of the bitmap outside the page
// end up transparent black. extra_flags are added to the render flags
// (kFpdfReverseByteOrder for R, G, B, A output).
void draw_page(const PdfiumDocument& pdf, const PdfiumPage& page, const PdfiumBitmap& bitmap,
               int32_t bitmap_width, int32_t bitmap_height, int32_t origin_x, int32_t origin_y,
               float scale, int extra_flags);
