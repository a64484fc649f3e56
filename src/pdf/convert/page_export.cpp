/*
 * Holds the steps of a page export that the formats share. For pictures, render_page_rgba draws a
 * page into an RGBA buffer at a bounded scale and encode_page_image turns that buffer into a file
 * of the wanted kind. For plain text, append_page_text is called once per page, in order, on the
 * same string. The table of kinds serves both the parsing of a kind and the choice of file
 * extension.
 */
#include "pdf/convert/page_export.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "lib/rounding.h"
#include "lib/unicode_text.h"
#include "pdf/document/documents.h"
#include "pdf/images/jpeg_codec.h"
#include "pdf/images/png_encode.h"
#include "pdf/images/webp_encode.h"
#include "pdf/render/page_drawing.h"
#include "pdf/text/page_text.h"
#include "pdf/text/shown_text.h"

namespace {

struct KindRow {
  std::string_view text;
  ExportKind kind;
  std::string_view extension;
};

constexpr KindRow kKinds[] = {
    {"png", ExportKind::png, "png"},    {"jpg", ExportKind::jpg, "jpg"},   {"webp", ExportKind::webp, "webp"},
    {"txt", ExportKind::txt, "txt"},    {"docx", ExportKind::docx, "docx"}, {"md", ExportKind::md, "md"},
    {"html", ExportKind::html, "html"},
};

}  // namespace

// The match is exact and case-sensitive: "png" is found, "PNG" is not.
std::optional<ExportKind> export_kind_from_text(std::string_view text) {
  for (const KindRow& row : kKinds) {
    if (row.text == text) return row.kind;
  }
  return std::nullopt;
}

std::string_view export_extension(ExportKind kind) {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind) return row.extension;
  }
  return {};
}

bool is_image_kind(ExportKind kind) {
  return kind == ExportKind::png || kind == ExportKind::jpg || kind == ExportKind::webp;
}

// A missing value keeps the default of ImageSettings; a value out of range moves to the nearest
// limit and is not refused.
ImageSettings resolve_image_settings(std::optional<uint32_t> dpi, std::optional<uint8_t> quality) {
  ImageSettings settings;
  if (dpi) settings.dpi = std::clamp(*dpi, kMinExportDpi, kMaxExportDpi);
  if (quality) settings.quality = std::clamp<int>(*quality, kMinJpegQuality, kMaxJpegQuality);
  return settings;
}

// Lowers the scale when the page would exceed kMaxExportPixels. The pixel count grows with the
// square of the scale, hence the root: a page with four times the allowed pixels gets half the
// scale.
float bounded_export_scale(const PageSize& size, float scale) {
  const double pixels = (double{size.height} * scale) * (double{size.width} * scale);
  // Written as a negation so that a NaN also returns here, with the scale unchanged.
  if (!(pixels > kMaxExportPixels)) return scale;
  return saturate_to_f32(std::sqrt(kMaxExportPixels / pixels) * scale);
}

// The buffer is taken by value and comes back as the image's pixels, so a caller can pass the same
// allocation from page to page. After a failure it is gone.
Result<PageImage> render_page_rgba(Engine& engine, DocumentId doc, uint32_t page_index, float scale, Bytes buffer) {
  auto found = get_document(engine, doc);
  if (!found) return fail(std::move(found.error()));
  const OpenDocument& document = **found;
  if (page_index >= document.page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));

  const PageSize& page_size = document.page_sizes[page_index];
  PageImage image;
  image.pixels = std::move(buffer);
  // PDFium draws straight into our buffer, in R, G, B, A order.
  if (auto drawn = draw_whole_page(document.pdf, page_index, page_size, bounded_export_scale(page_size, scale),
                                   kFpdfReverseByteOrder, image);
      !drawn) {
    return fail(std::move(drawn.error()));
  }
  return image;
}

namespace {

// Passes an error on, or copies the encoder's bytes into a buffer that can be shared.
Result<SharedBytes> shared(Result<Bytes> bytes) {
  if (!bytes) return fail(std::move(bytes.error()));
  return SharedBytes(std::make_shared<ByteBuffer>(ByteBuffer::copy_of(*bytes)));
}

}  // namespace

// PNG uses only the dpi of the settings, JPEG the dpi and the quality, and lossless WebP neither.
Result<SharedBytes> encode_page_image(ExportKind kind, const PageImage& image, const ImageSettings& settings) {
  switch (kind) {
    case ExportKind::png: return encode_png_rgba(image.width, image.height, image.pixels, settings.dpi);
    case ExportKind::jpg:
      // The side limits are checked before encoding, so an image too large for the format gets an
      // error of its own.
      if (image.width > kMaxJpegSide || image.height > kMaxJpegSide) {
        return fail(command_error("RENDER_TOO_LARGE"));
      }
      // The cast to 16 bits relies on the dpi having been clamped: 70000 would turn into 4464.
      return shared(encode_jpeg(image.pixels, image.width, image.height, JpegInput::rgbx,
                                {.quality = settings.quality, .dots_per_inch = static_cast<uint16_t>(settings.dpi)}));
    case ExportKind::webp:
      if (image.width > kMaxWebpSide || image.height > kMaxWebpSide) {
        return fail(command_error("RENDER_TOO_LARGE"));
      }
      return shared(encode_webp_lossless_rgb(image.width, image.height, image.pixels));
    default: return fail(error_with_message("ENCODE_FAILED", "not an image kind"));
  }
}

// The line feed that ends a page and the two before the next leave two empty lines between pages.
// A page of nothing but white space still adds its line feed.
void append_page_text(std::string& file, std::string_view page_text, bool first_page) {
  if (!first_page) file += "\n\n";
  std::u32string chars = decode_utf8(page_text);
  while (!chars.empty() && is_white_space(chars.back())) chars.pop_back();
  file += encode_utf8(chars);
  file += '\n';
}

// Lays out pages like the overload above, but works from PDFium's characters, where 0 stands for
// one that is left out.
void append_page_text(std::string& file, const PageText& text, bool first_page) {
  if (!first_page) file += "\n\n";
  const std::u32string& chars = text.chars;
  // Trailing white space goes, and so do the left-out characters among it.
  size_t end = chars.size();
  while (end > 0 && (chars[end - 1] == 0 || is_white_space(chars[end - 1]))) --end;
  for (size_t i = 0; i < end; ++i) {
    char32_t c = chars[i];
    // Dropping the carriage return turns CR LF into a plain line feed.
    if (c == 0 || c == U'\r') continue;
    // PDFium's mark of a hyphen at a line end, with the next line run on
    // after it: the word reads whole, or keeps a hyphen of its own.
    if (is_line_end_hyphen(c)) {
      // At either end of the text a space stands in for the missing neighbour. The mark is dropped
      // when it only splits a word, and otherwise becomes a real hyphen.
      if (hyphen_only_breaks_word(i > 0 ? chars[i - 1] : U' ', i + 1 < end ? chars[i + 1] : U' ')) continue;
      c = U'-';
    }
    // ASCII is the same single byte in UTF-8 and needs no encoding.
    if (c < 0x80) file += static_cast<char>(c);
    else append_utf8(file, c);
  }
  file += '\n';
}
