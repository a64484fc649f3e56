/*
 * Turns a page into one JPEG and makes that its whole content, in two halves joined only by a
 * RasterPage: render_raster_page reads through PDFium, replace_page_with_raster writes through
 * qpdf. The pixels show the page upright, as a viewer does after "/Rotate", so the drawing matrix
 * has to turn them back into the unrotated page space.
 */
#include "pdf/redact/apply/page_raster.h"

#include <algorithm>
#include <cmath>

#include "lib/rounding.h"
#include "pdf/content/content_geometry.h"
#include "pdf/images/image_xobject.h"
#include "pdf/images/jpeg_codec.h"
#include "pdf/render/page_drawing.h"
#include "pdf/rewrite/page_geometry.h"
#include "pdf/stamp/stamp_streams.h"

namespace {

// NaN operands are passed over.
double min_of(std::initializer_list<double> values) {
  double best = NAN;
  for (double v : values) {
    if (!std::isnan(v) && (std::isnan(best) || v < best)) best = v;
  }
  return best;
}

std::string numbers(std::initializer_list<float> values) {
  std::string out;
  for (float v : values) {
    if (!out.empty()) out += ' ';
    out += format_content_number(v);
  }
  return out;
}

}  // namespace

float raster_scale(float width, float height, uint32_t dpi) {
  const double w = width, h = height;
  // The floors of 1 keep an empty page from dividing by zero. For 612 x 792 points at 300 dpi the
  // candidates are 4.17, 11.13 and 75.8, so the dpi decides; at 1200 dpi the first is 16.67 and
  // the pixel limit wins with 11.13.
  const double area = std::max(w * h, 1.0);
  const double side = std::max({w, h, 1.0});
  return static_cast<float>(
      min_of({dpi / 72.0, std::sqrt(kRasterPixelLimit / area), kRasterSideLimit / side}));
}

Result<RasterPage> render_raster_page(const PdfiumDocument& pdf, uint32_t index, uint32_t dpi) {
  const PdfiumApi& api = pdf.api();
  auto page = load_page(pdf, index);
  if (!page) return fail(std::move(page.error()));
  const float w = api.FPDF_GetPageWidthF(page->get());
  const float h = api.FPDF_GetPageHeightF(page->get());
  const float scale = raster_scale(w, h, dpi);
  // A very small page can round to 0, so at least one pixel is kept on each side.
  const int32_t width = std::max(1, round_to_i32(static_cast<double>(w) * scale));
  const int32_t height = std::max(1, round_to_i32(static_cast<double>(h) * scale));
  const size_t stride = static_cast<size_t>(width) * 4;
  Bytes pixels(stride * static_cast<size_t>(height));
  {
    // The bitmap draws straight into pixels, so the buffer must outlive it; the block ends the
    // bitmap before the encoder reads the buffer.
    auto bitmap = create_bitmap(api, width, height, pixels.data(), static_cast<int32_t>(stride));
    if (!bitmap) return fail(std::move(bitmap.error()));
    // JPEG has no transparency, so whatever the page leaves unpainted needs its white beforehand.
    api.FPDFBitmap_FillRect(bitmap->get(), 0, 0, width, height, 0xFFFFFFFFu);
    // No annotations and no form fields: they stay live above the image.
    api.FPDF_RenderPageBitmap(bitmap->get(), page->get(), 0, 0, width, height, 0, kFpdfReverseByteOrder);
  }
  const JpegSettings settings{.quality = 90, .dots_per_inch = static_cast<uint16_t>(std::min<uint32_t>(dpi, 65535))};
  auto jpeg = encode_jpeg(pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height), JpegInput::rgbx,
                          settings);
  if (!jpeg) return fail(error_with_message("RASTER_FAILED", jpeg.error().message));
  return RasterPage{index, static_cast<uint32_t>(width), static_cast<uint32_t>(height), std::move(*jpeg)};
}

Status replace_page_with_raster(QPDF& document, QPDFObjectHandle page, const RasterPage& image) {
  if (!page.isDictionary()) return fail(error_with_message("PDF_REWRITE_FAILED", "the page is not a dictionary"));
  QPDFObjectHandle picture = new_jpeg_xobject(document, image.jpeg, JpegFrame{image.width, image.height, 3});

  const PageGeometry geometry = page_geometry(page);
  const float x0 = geometry.box.x0, y0 = geometry.box.y0, x1 = geometry.box.x1, y1 = geometry.box.y1;
  const float bw = x1 - x0, bh = y1 - y0;
  std::string matrix;
  // An image fills the unit square, and the matrix stretches that over the box. For a 612 x 792
  // box at 90 degrees it is 0 792 -612 0 612 0: the image's lower left corner lands at (612, 0)
  // and its lower right at (612, 792), the edge that becomes the bottom once the viewer turns the
  // page clockwise.
  switch (geometry.rotation) {
    case 90: matrix = numbers({0, bh, -bw, 0, x1, y0}); break;
    case 180: matrix = numbers({-bw, 0, 0, -bh, x1, y1}); break;
    case 270: matrix = numbers({0, -bh, bw, 0, x0, y1}); break;
    default: matrix = numbers({bw, 0, 0, bh, x0, y0}); break;
  }
  const std::string content = "q " + matrix + " cm /QvRaster Do Q\n";
  QPDFObjectHandle contents = document.newStream();
  set_stamp_stream_data(contents, std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));

  QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
  xobjects.replaceKey("/QvRaster", picture);
  // A fresh dictionary instead of an edited one: the old resources may be shared with other pages
  // or inherited, and a key on the page itself overrides an inherited one.
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/XObject", xobjects);
  page.replaceKey("/Contents", contents);
  page.replaceKey("/Resources", resources);
  page.removeKey("/Group");
  return {};
}
