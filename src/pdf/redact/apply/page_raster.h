#pragma once
// The rasterising fallback of a redaction: a page rendered as it now looks
// (cover boxes included, annotations and form fields left out), kept as
// JPEG bytes, and the page's content replaced by that one image.

#include <cstdint>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/document/pdfium_document.h"

struct RasterPage {
  uint32_t page = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  // A baseline JPEG, quality 90, three components, no chroma subsampling.
  Bytes jpeg;
};

// At most this many pixels (before rounding) and this many on a side.
inline constexpr double kRasterPixelLimit = 60'000'000;
inline constexpr double kRasterSideLimit = 60'000;

// The scale of a page of w x h points at dpi, kept within the limits.
float raster_scale(float width, float height, uint32_t dpi);

// Renders the page at dpi and encodes it at once, so that only its JPEG
// bytes outlive the call. Errors: "PDFIUM_ERROR" (page or bitmap),
// "RASTER_FAILED" with the encoder's text. Engine thread.
Result<RasterPage> render_raster_page(const PdfiumDocument& pdf, uint32_t page, uint32_t dpi);

// Makes the image the page's only content: "/Contents" one stream drawing
// "/QvRaster" over the visible box (so that it looks upright after
// "/Rotate"), "/Resources" holding only that image, "/Group" removed, every
// other entry kept. "PDF_REWRITE_FAILED" when the page is not a dictionary.
// Object-level; run inside object_layer_call.
Status replace_page_with_raster(QPDF& document, QPDFObjectHandle page, const RasterPage& image);
