#include "pdf/render/worker_render.h"

#include <algorithm>
#include <cstring>

#include "pdf/document/documents.h"
#include "pdf/render/page_drawing.h"

Result<PageImage> render_page_bgra(Engine& engine, DocumentId doc, uint32_t page_index, float scale) {
  auto found = get_document(engine, doc);
  if (!found) return fail(std::move(found.error()));
  const OpenDocument& document = **found;
  if (page_index >= document.page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));

  const PixelSize size = page_pixel_size(document.page_sizes[page_index], scale);
  auto page = load_page(document.pdf, page_index);
  if (!page) return fail(std::move(page.error()));
  const PdfiumApi& api = document.pdf.api();
  auto bitmap = create_bitmap(api, size.width, size.height);
  if (!bitmap) return fail(std::move(bitmap.error()));
  draw_page(document.pdf, *page, *bitmap, size.width, size.height, 0, 0, scale, 0);

  const auto* buffer = static_cast<const uint8_t*>(api.FPDFBitmap_GetBuffer(bitmap->get()));
  const int stride = api.FPDFBitmap_GetStride(bitmap->get());
  if (!buffer || int64_t{stride} < int64_t{size.width} * 4) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium returned a bitmap without pixels"));
  }
  const size_t total = static_cast<size_t>(stride) * static_cast<size_t>(size.height);
  PageImage image;
  image.width = static_cast<uint32_t>(size.width);
  image.height = static_cast<uint32_t>(size.height);
  image.pixels = strip_row_padding(Bytes(buffer, buffer + total), static_cast<size_t>(size.width) * 4,
                                   static_cast<size_t>(size.height));
  return image;
}

Bytes strip_row_padding(Bytes bytes, size_t row_bytes, size_t rows) {
  if (rows == 0) return bytes;
  const size_t stride = bytes.size() / rows;
  if (stride == row_bytes) return bytes;
  Bytes packed(row_bytes * rows, 0);
  const size_t kept = std::min(stride, row_bytes);
  for (size_t row = 0; row < rows; ++row) {
    if (kept) std::memcpy(packed.data() + row * row_bytes, bytes.data() + row * stride, kept);
  }
  return packed;
}
