#pragma once
// One page as an export writes it: the page's pixels at the export's
// resolution and their encoding as a PNG, JPEG or WebP file, or the page's
// text and its place in the text file. Nothing is kept between pages.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "pdf/engine/engine.h"
#include "pdf/render/worker_render.h"
#include "pdf/text/page_text.h"

enum class ExportKind { png, jpg, webp, txt, docx, md, html };

// "png", "jpg", "webp", "txt", "docx", "md", "html", matched exactly.
std::optional<ExportKind> export_kind_from_text(std::string_view text);
// The extension the export path must have ("jpg" also takes "jpeg").
std::string_view export_extension(ExportKind kind);
bool is_image_kind(ExportKind kind);

inline constexpr uint32_t kDefaultExportDpi = 150;
inline constexpr uint32_t kMinExportDpi = 36;
inline constexpr uint32_t kMaxExportDpi = 1200;
inline constexpr int kDefaultJpegQuality = 90;
inline constexpr int kMinJpegQuality = 30;
inline constexpr int kMaxJpegQuality = 100;
// The largest side each encoder takes.
inline constexpr uint32_t kMaxJpegSide = 65'535;
inline constexpr uint32_t kMaxWebpSide = 16'383;
// render_page_rgba lowers the scale so that a page holds at most this many
// pixels (about 400 MB of RGBA).
inline constexpr double kMaxExportPixels = 100'000'000;

// Resolution and quality of the image kinds, resolved once per export:
// values out of range are brought into range, absent ones defaulted.
struct ImageSettings {
  uint32_t dpi = kDefaultExportDpi;
  int quality = kDefaultJpegQuality;
};
ImageSettings resolve_image_settings(std::optional<uint32_t> dpi, std::optional<uint8_t> quality);

// The page drawn at scale (lowered when the page would pass
// kMaxExportPixels), as R, G, B, A pixels in PageImage. The pixels go into
// buffer, whose memory is reused when it is large enough (an export hands
// back the buffers of pages it has encoded, so that each page does not
// fault in fresh memory). Engine thread only.
// Errors: "DOCUMENT_NOT_FOUND", "PAGE_OUT_OF_RANGE", "PDFIUM_ERROR".
Result<PageImage> render_page_rgba(Engine& engine, DocumentId doc, uint32_t page, float scale, Bytes buffer = {});

// The scale render_page_rgba draws a page of that size at.
float bounded_export_scale(const PageSize& size, float scale);

// The file bytes of an image kind. Any thread (the export's worker).
// Errors: "RENDER_TOO_LARGE" (a side above what JPEG or WebP can hold),
// "ENCODE_FAILED".
Result<SharedBytes> encode_page_image(ExportKind kind, const PageImage& image, const ImageSettings& settings);

// Appends one page's text to the text file: two line feeds before every page
// but the first, the text without trailing white space, one line feed.
void append_page_text(std::string& file, std::string_view page_text, bool first_page);

// The same for a page as page_text reads it: its characters as UTF-8 with
// U+0000 and carriage returns left out, and PDFium's mark of a line-end
// hyphen written as the hyphen, or left out where it only breaks a word
// (hyphen_only_breaks_word). Any thread.
void append_page_text(std::string& file, const PageText& text, bool first_page);
