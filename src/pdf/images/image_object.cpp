/*
 * Creates a PDFium image object and fills it by one of two routes, chosen by what the LoadedImage
 * holds: a JPEG file is handed over through a read callback, RGBA pixels through a temporary BGRA
 * bitmap. Both routes lend PDFium local memory for the length of the call.
 */
#include "pdf/images/image_object.h"

#include <climits>
#include <cstring>
#include <memory>

#include "pdf/images/pixel_convert.h"
#include "pdf/render/page_drawing.h"

namespace {

struct MemoryReader {
  const std::vector<uint8_t>* bytes;
};

// PDFium's file access callback: 1 when the whole block was copied, 0 otherwise. The size is
// compared with what is left after position, because position + size could wrap around.
int read_block(void* param, unsigned long position, unsigned char* out, unsigned long size) {
  const auto& bytes = *static_cast<MemoryReader*>(param)->bytes;
  if (position > bytes.size() || size > bytes.size() - position) return 0;
  std::memcpy(out, bytes.data() + position, size);
  return 1;
}

Status load_jpeg(const PdfiumApi& api, FPDF_PAGEOBJECT object, const JpegFile& jpeg) {
  // PDFium reads the whole file during the call (inline), from our copy. It
  // writes the colour space and /Decode that jpeg_color.h gives (a
  // four-component JPEG inverted, with or without an Adobe segment), so
  // pictures placed this way show the colours of every other route.
  const std::vector<uint8_t> copy = jpeg.bytes;
  if (copy.size() > ULONG_MAX) return fail(error_from_pdfium("PDFIUM_ERROR", "JPEG file too large"));
  // The reader and the copy it points to are locals, so they must stay alive until the load call
  // returns.
  MemoryReader reader{&copy};
  FPDF_FILEACCESS access{static_cast<unsigned long>(copy.size()), read_block, &reader};
  if (!api.FPDFImageObj_LoadJpegFileInline(nullptr, 0, object, &access)) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not load the JPEG image"));
  }
  return {};
}

Status set_pixels(const PdfiumApi& api, FPDF_PAGEOBJECT object, uint32_t width, uint32_t height,
                  const RgbaPixels& rgba) {
  const uint64_t stride = uint64_t{width} * 4;
  // PDFium takes these sizes as int. The single checks come first so that stride * height cannot
  // overflow 64 bits; 20,000 x 30,000 pixels pass them but make 2,400,000,000 bytes and are
  // refused by the product.
  if (width > INT_MAX || height > INT_MAX || stride > INT_MAX || stride * height > INT_MAX ||
      rgba.pixels.size() < stride * height) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "image too large for a PDFium bitmap"));
  }
  std::vector<uint8_t> bgra;
  bgra_to_rgba(std::span(rgba.pixels).first(static_cast<size_t>(stride * height)), bgra);  // swaps red and blue
  // The bitmap uses the memory of bgra without copying it. As bgra is declared first, it is
  // destroyed after the bitmap.
  PdfiumBitmap bitmap(api, api.FPDFBitmap_CreateEx(static_cast<int>(width), static_cast<int>(height), kFpdfBitmapBgra,
                                             bgra.data(), static_cast<int>(stride)));
  if (!bitmap) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not create a bitmap"));
  if (!api.FPDFImageObj_SetBitmap(nullptr, 0, object, bitmap.get())) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not set the image's bitmap"));
  }
  return {};
}

}  // namespace

Result<PdfiumPageObject> create_image_object(const PdfiumDocument& pdf, const LoadedImage& image) {
  const PdfiumApi& api = pdf.api();
  PdfiumPageObject object(api, api.FPDFPageObj_NewImageObj(pdf.get()));
  if (!object.get()) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not create an image object"));
  const Status filled = std::holds_alternative<JpegFile>(image.content)
                            ? load_jpeg(api, object.get(), std::get<JpegFile>(image.content))
                            : set_pixels(api, object.get(), image.width, image.height,
                                         std::get<RgbaPixels>(image.content));
  if (!filled) return fail(filled.error());
  return object;
}
