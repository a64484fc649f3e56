/*
 * Draws whole pages into pixel buffers held by a PageImage. The by-value form hands a fresh image
 * to the reusing form, which looks the document up, checks the page index and passes the page size
 * recorded in the document to draw_whole_page. That function sizes the buffer, wraps it in a
 * bitmap and draws; each error it returns comes before the drawing starts.
 */
#include "pdf/render/worker_render.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pdf/document/documents.h"
#include "pdf/render/page_drawing.h"

Result<PageImage> render_page_bgra(Engine& engine, DocumentId doc, uint32_t page_index, float scale) {
  PageImage image;
  if (auto drawn = render_page_bgra_into(engine, doc, page_index, scale, image); !drawn) {
    return fail(std::move(drawn.error()));
  }
  return image;
}

Status render_page_bgra_into(Engine& engine, DocumentId doc, uint32_t page_index, float scale, PageImage& image) {
  auto found = get_document(engine, doc);
  if (!found) return fail(std::move(found.error()));
  const OpenDocument& document = **found;
  if (page_index >= document.page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));

  return draw_whole_page(document.pdf, page_index, document.page_sizes[page_index], scale, 0, image);
}

Status draw_whole_page(const PdfiumDocument& pdf, uint32_t page_index, const PageSize& page_size, float scale,
                       int extra_flags, PageImage& image) {
  const PixelSize size = page_pixel_size(page_size, scale);
  auto page = load_page(pdf, page_index);
  if (!page) return fail(std::move(page.error()));
  // Computed in 64 bits because it is narrowed to int32_t below: a width of 536,870,912 gives
  // 2,147,483,648, one above INT32_MAX, and is refused.
  const uint64_t stride = uint64_t{static_cast<uint32_t>(size.width)} * 4;
  if (stride > INT32_MAX) return fail(error_from_pdfium("PDFIUM_ERROR", "the page image is too wide for PDFium"));
  try {
    // Resized before data() is taken for the bitmap, since growing can move the buffer.
    image.pixels.resize(static_cast<size_t>(stride * static_cast<uint32_t>(size.height)));
  } catch (const std::bad_alloc&) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "out of memory for the page image"));
  }
  image.width = static_cast<uint32_t>(size.width);
  image.height = static_cast<uint32_t>(size.height);
  // PDFium draws straight into the buffer; draw_page clears it first.
  auto bitmap = create_bitmap(pdf.api(), size.width, size.height, image.pixels.data(), static_cast<int32_t>(stride));
  if (!bitmap) return fail(std::move(bitmap.error()));
  draw_page(pdf, *page, *bitmap, size.width, size.height, 0, 0, scale, extra_flags);
  return {};
}

Bytes strip_row_padding(Bytes bytes, size_t row_bytes, size_t rows) {
  if (rows == 0) return bytes;
  // For 24 bytes in 2 rows with row_bytes 10 the stride is 12, so bytes 0-9 and 12-21 are kept.
  const size_t stride = bytes.size() / rows;
  if (stride == row_bytes) return bytes;
  Bytes packed(row_bytes * rows, 0);
  const size_t kept = std::min(stride, row_bytes);
  for (size_t row = 0; row < rows; ++row) {
    if (kept) std::memcpy(packed.data() + row * row_bytes, bytes.data() + row * stride, kept);
  }
  return packed;
}
