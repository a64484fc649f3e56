#include "pdf/convert/layout/page_content_extraction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "lib/rounding.h"
#include "lib/unicode_text.h"
#include "pdf/convert/layout/font_names.h"
#include "pdf/document/documents.h"
#include "pdf/images/bitmap_rgba.h"
#include "pdf/images/pixel_orientation.h"
#include "pdf/images/png_encode.h"
#include "pdf/objects/matrix.h"
#include "pdf/render/page_drawing.h"
#include "pdf/text/text_page_chars.h"
#include "pdf/text/upright_text_page.h"
#include "pdf/view/page_matrix.h"

namespace {

constexpr int kMinBoldWeight = 600;
constexpr size_t kMaxFontNames = std::numeric_limits<uint16_t>::max();

struct FontInfo {
  std::string name;
  int flags = 0;
};

FontInfo read_font_info(const PdfiumApi& api, FPDF_TEXTPAGE text, int index) {
  FontInfo info;
  std::string buffer(128, '\0');
  unsigned long length = api.FPDFText_GetFontInfo(text, index, buffer.data(), buffer.size(), &info.flags);
  if (length > buffer.size()) {
    buffer.assign(length, '\0');
    length = api.FPDFText_GetFontInfo(text, index, buffer.data(), buffer.size(), &info.flags);
  }
  if (length == 0 || length > buffer.size()) {
    info.flags = 0;
    return info;
  }
  buffer.resize(length);
  while (!buffer.empty() && buffer.back() == '\0') buffer.pop_back();
  info.name = lossy_utf8(buffer);
  return info;
}

// Font names of one page, each stored once; a glyph carries its index.
class FontTable {
 public:
  uint16_t intern(const std::string& name, std::vector<std::string>& names) {
    if (has_last_ && name == names[last_]) return last_;
    auto found = std::ranges::find(names, name);
    if (found != names.end()) {
      last_ = static_cast<uint16_t>(found - names.begin());
    } else if (names.size() < kMaxFontNames) {
      names.push_back(name);
      last_ = static_cast<uint16_t>(names.size() - 1);
    } else {
      // A page with more distinct fonts than an index holds: the rest go
      // without a font (an index past the names).
      return static_cast<uint16_t>(kMaxFontNames);
    }
    has_last_ = true;
    return last_;
  }

 private:
  bool has_last_ = false;
  uint16_t last_ = 0;
};

// The glyph of character ch, which begins at index.
LayoutGlyph read_glyph(const PdfiumApi& api, FPDF_TEXTPAGE text, int index, char32_t ch, const PageMatrix& matrix,
                       FontTable& fonts, std::vector<std::string>& names) {
  LayoutGlyph glyph;
  glyph.ch = ch;
  const bool generated = api.FPDFText_IsGenerated(text, index) == 1;
  FS_RECTF loose{};
  if (!generated && glyph.ch != U'\r' && glyph.ch != U'\n' && api.FPDFText_GetLooseCharBox(text, index, &loose)) {
    glyph.rect = transform_rect(matrix, std::min(loose.left, loose.right), std::min(loose.bottom, loose.top),
                                std::max(loose.left, loose.right), std::max(loose.bottom, loose.top));
    glyph.turn = character_turn(api, text, index, matrix);
  }
  const FontInfo font = read_font_info(api, text, index);
  glyph.font = fonts.intern(font.name, names);
  glyph.bold = api.FPDFText_GetFontWeight(text, index) >= kMinBoldWeight ||
               (font.flags & kFontFlagForceBold) != 0 || font_name_says_bold(font.name);
  glyph.italic = (font.flags & kFontFlagItalic) != 0 || font_name_says_italic(font.name);
  FS_MATRIX text_matrix{};
  const double scale = api.FPDFText_GetMatrix(text, index, &text_matrix) ? text_matrix.d : 0.0;
  glyph.size = saturate_to_f32(std::abs(api.FPDFText_GetFontSize(text, index) * scale));
  return glyph;
}

// Sets the object's matrix back as it was read, whatever happens in between.
class MatrixRestore {
 public:
  MatrixRestore(const PdfiumApi& api, FPDF_PAGEOBJECT object, const FS_MATRIX& original)
      : api_(api), object_(object), original_(original) {}
  MatrixRestore(const MatrixRestore&) = delete;
  MatrixRestore& operator=(const MatrixRestore&) = delete;
  ~MatrixRestore() { api_.FPDFPageObj_SetMatrix(object_, &original_); }

 private:
  const PdfiumApi& api_;
  FPDF_PAGEOBJECT object_;
  FS_MATRIX original_;
};

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The pixel size a picture is drawn at: its own, the longer side brought
// down to kMaxPictureSide.
PictureSize target_size(unsigned int width, unsigned int height) {
  const double scale = std::min(kMaxPictureSide / std::max(width, height), 1.0);
  return {std::max<uint32_t>(1, round_to_u32(width * scale)), std::max<uint32_t>(1, round_to_u32(height * scale))};
}

// The picture as stored, drawn at exactly the target size: its object's
// matrix is set to that size alone (no turn, no flip) for the drawing and
// set back afterwards, whatever happens.
std::optional<PdfiumBitmap> draw_as_stored(const PdfiumApi& api, const OpenDocument& document, FPDF_PAGE page,
                                           FPDF_PAGEOBJECT object, const FS_MATRIX& original, PictureSize target) {
  MatrixRestore restore(api, object, original);
  const FS_MATRIX stored{static_cast<float>(target.width), 0, 0, static_cast<float>(target.height), 0, 0};
  if (!api.FPDFPageObj_SetMatrix(object, &stored)) return std::nullopt;
  PdfiumBitmap bitmap(api, api.FPDFImageObj_GetRenderedBitmap(document.pdf.get(), page, object));
  if (!bitmap) return std::nullopt;
  return bitmap;
}

std::optional<Bytes> bitmap_pixels(const PdfiumApi& api, const PdfiumBitmap& bitmap) {
  const int width = api.FPDFBitmap_GetWidth(bitmap.get());
  const int height = api.FPDFBitmap_GetHeight(bitmap.get());
  const int stride = api.FPDFBitmap_GetStride(bitmap.get());
  const auto* buffer = static_cast<const uint8_t*>(api.FPDFBitmap_GetBuffer(bitmap.get()));
  if (width <= 0 || height <= 0 || stride <= 0 || !buffer) return std::nullopt;
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
  return bitmap_to_rgba(api.FPDFBitmap_GetFormat(bitmap.get()), static_cast<uint32_t>(width),
                        static_cast<uint32_t>(height), static_cast<size_t>(stride), {buffer, bytes});
}

// Where and how a picture shows in view space.
struct PicturePlacement {
  // The drawn picture's bounds, turned to the nearest upright rectangle
  // about their centre: its sides are the lengths of the picture's own
  // edges as drawn, so a skewed or freely rotated picture keeps its size.
  Rect rect;
  // What the stored pixels need to look as the page shows them.
  PixelOrientation orientation;
};

// The picture drawn through image_matrix (its unit square to the space it
// is drawn in), to_page (the matrices of the form objects around it) and
// the page's view matrix (its /Rotate and page box).
PicturePlacement place_picture(const FS_MATRIX& image_matrix, const AffineMatrix& to_page, const PageMatrix& view) {
  const AffineMatrix to_view = matrix_concat(
      matrix_concat({image_matrix.a, image_matrix.b, image_matrix.c, image_matrix.d, image_matrix.e, image_matrix.f},
                    to_page),
      {view.a, view.b, view.c, view.d, view.e, view.f});
  // The picture's first row is at the top of its unit square: its rows run
  // down along minus the square's y axis.
  const PixelOrientation orientation = nearest_orientation(to_view.a, to_view.b, -to_view.c, -to_view.d);
  const float across = std::hypot(to_view.a, to_view.b);
  const float along = std::hypot(to_view.c, to_view.d);
  const float width = swaps_sides(orientation) ? along : across;
  const float height = swaps_sides(orientation) ? across : along;
  const float centre_x = to_view.e + (to_view.a + to_view.c) / 2;
  const float centre_y = to_view.f + (to_view.b + to_view.d) / 2;
  return {{centre_x - width / 2, centre_y - height / 2, width, height}, orientation};
}

// One picture of the page, as the page shows it, or none when any step
// cannot be taken.
Result<std::optional<ExtractedImage>> read_picture(const PdfiumApi& api, const OpenDocument& document,
                                                    FPDF_PAGE page, FPDF_PAGEOBJECT object,
                                                    const AffineMatrix& to_page, const PageMatrix& matrix) {
  const std::optional<ExtractedImage> none;
  FS_MATRIX original{};
  if (!api.FPDFPageObj_GetMatrix(object, &original)) return none;
  const PicturePlacement placement = place_picture(original, to_page, matrix);
  if (!(placement.rect.w >= kMinPictureSide) || !(placement.rect.h >= kMinPictureSide) ||
      !is_page_rect(placement.rect)) {
    return none;
  }

  FPDF_IMAGEOBJ_METADATA metadata{};
  if (!api.FPDFImageObj_GetImageMetadata(object, page, &metadata) || metadata.width == 0 || metadata.height == 0) {
    return none;
  }
  const PictureSize target = target_size(metadata.width, metadata.height);
  std::optional<PdfiumBitmap> bitmap = draw_as_stored(api, document, page, object, original, target);
  if (!bitmap) return none;
  auto rgba = bitmap_pixels(api, *bitmap);
  if (!rgba) return none;
  const auto width = static_cast<uint32_t>(api.FPDFBitmap_GetWidth(bitmap->get()));
  const auto height = static_cast<uint32_t>(api.FPDFBitmap_GetHeight(bitmap->get()));
  bitmap.reset();
  const bool swapped = swaps_sides(placement.orientation);
  if (placement.orientation != PixelOrientation{}) {
    *rgba = orient_pixels(*rgba, width, height, placement.orientation);
  }
  const uint32_t shown_width = swapped ? height : width;
  const uint32_t shown_height = swapped ? width : height;
  auto png = encode_png_rgba(shown_width, shown_height, *rgba);
  if (!png) return fail(std::move(png.error()));
  return ExtractedImage{.png = std::move(*png), .rect = placement.rect, .width = shown_width, .height = shown_height};
}

// Walks the objects of the page, or of a form object, in drawing order and
// collects their pictures; a form object's own objects are walked in its
// place, through its matrix. to_page takes the objects' space to page space.
class PictureCollector {
 public:
  PictureCollector(const PdfiumApi& api, const OpenDocument& document, FPDF_PAGE page, const PageMatrix& matrix,
                   std::vector<ExtractedImage>& images)
      : api_(api), document_(document), page_(page), matrix_(matrix), images_(images) {}

  Status collect(FPDF_PAGEOBJECT object, const AffineMatrix& to_page, int depth) {
    if (!object || full()) return {};
    const int type = api_.FPDFPageObj_GetType(object);
    if (type == kFpdfPageObjImage) {
      auto picture = read_picture(api_, document_, page_, object, to_page, matrix_);
      if (!picture) return fail(std::move(picture.error()));
      if (*picture) images_.push_back(std::move(**picture));
      return {};
    }
    if (type != kFpdfPageObjForm || depth >= kMaxFormDepth) return {};
    FS_MATRIX m{};
    if (!api_.FPDFPageObj_GetMatrix(object, &m)) return {};
    // The objects of a form are in the form's space; the form object's
    // matrix takes that space to the space the form is drawn in.
    const AffineMatrix inner = matrix_concat({m.a, m.b, m.c, m.d, m.e, m.f}, to_page);
    const int count = std::max(0, api_.FPDFFormObj_CountObjects(object));
    for (int i = 0; i < count && !full(); ++i) {
      auto collected = collect(api_.FPDFFormObj_GetObject(object, static_cast<unsigned long>(i)), inner, depth + 1);
      if (!collected) return collected;
    }
    return {};
  }

  bool full() const { return images_.size() >= kMaxPageImages; }

 private:
  // Forms nested deeper than this are not looked into: a bound on the walk
  // whatever the document holds.
  static constexpr int kMaxFormDepth = 64;

  const PdfiumApi& api_;
  const OpenDocument& document_;
  FPDF_PAGE page_;
  const PageMatrix& matrix_;
  std::vector<ExtractedImage>& images_;
};

}  // namespace

Result<PageContent> extract_page_content(Engine& engine, DocumentId doc, uint32_t page_index) {
  auto found = get_document(engine, doc);
  if (!found) return fail(std::move(found.error()));
  const OpenDocument& document = **found;
  if (page_index >= document.page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));

  PageContent content;
  content.width = document.page_sizes[page_index].width;
  content.height = document.page_sizes[page_index].height;
  const PdfiumApi& api = document.pdf.api();
  auto page = load_page(document.pdf, page_index);
  if (!page) return fail(std::move(page.error()));
  const PageMatrix matrix = page_view_matrix(api, page->get());
  {
    UprightTextPage text(api, document.pdf.get(), page_index, page->get(), matrix);
    if (!text) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not read the text of the page"));
    const int count = std::max(0, api.FPDFText_CountChars(text.get()));
    content.glyphs.reserve(static_cast<size_t>(count));
    FontTable fonts;
    for (int i = 0; i < count;) {
      const TextPageChar read = text_page_char(api, text.get(), i, count);
      content.glyphs.push_back(read_glyph(api, text.get(), i, read.ch, matrix, fonts, content.fonts));
      i += read.units;
    }
  }

  PictureCollector pictures(api, document, page->get(), matrix, content.images);
  const int objects = std::max(0, api.FPDFPage_CountObjects(page->get()));
  for (int i = 0; i < objects && !pictures.full(); ++i) {
    if (auto collected = pictures.collect(api.FPDFPage_GetObject(page->get(), i), AffineMatrix{}, 0); !collected) {
      return fail(std::move(collected.error()));
    }
  }
  return content;
}
