// Text and image watermarks.

#include <algorithm>
#include <cmath>

#include "lib/unicode_text.h"
#include "pdf/content/content_geometry.h"
#include "pdf/images/loaded_image.h"
#include "pdf/objects/object_writers.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/page_geometry.h"
#include "pdf/rewrite/rewrite_round_trip.h"
#include "pdf/stamp/stamp_body.h"
#include "pdf/stamp/stamp_edits.h"
#include "pdf/stamp/stamp_fonts.h"
#include "pdf/stamp/stamp_pages.h"
#include "pdf/stamp/stamp_streams.h"
#include "pdf/stamp/watermark_image.h"

namespace {

// Below this a text watermark gets a graphics state with its opacity.
constexpr float kOpaqueText = 0.999f;

// The image as all stamped pages share it: one object under one resource name, with its pixel size
// kept for the aspect ratio.
struct PlacedImage {
  std::string name;
  QPDFObjectHandle xobject;
  uint32_t width = 0, height = 0;
};

// Leaves the line open: it holds "q" and the six operands, and draw_image adds the "cm" operator,
// the drawing and the closing "Q".
std::string cm_line(const std::array<float, 6>& m) {
  std::string line = "q ";
  for (float value : m) line += format_content_number(value) + " ";
  return line;
}

// The image centred on the page centre, turned by (s, c).
void draw_image(std::string& body, const PageGeometry& geometry, const DisplayedSize& shown, const PlacedImage& image,
                float scale, float s, float c) {
  // PDF draws an image into the unit square, so the matrix is made of the image's bottom edge, its
  // left edge and its bottom left corner. These are worked out in view space, where y grows
  // downwards, and then converted. Unturned (s = 0, c = 1) with w 300 and h 200, across is (300,
  // 0), up is (0, -200) and the corner is (cx - 150, cy + 100).
  const float cx = shown.width / 2, cy = shown.height / 2;
  const float w = std::max(shown.width * scale, 1.0f);
  const float h = w * static_cast<float>(image.height) / static_cast<float>(image.width);
  const PointF across = view_to_page_vector(geometry, {w * c, -w * s});
  const PointF up = view_to_page_vector(geometry, {-h * s, -h * c});
  const PointF corner = view_to_page_point(geometry, {cx - w * c / 2 + h * s / 2, cy + w * s / 2 + h * c / 2});
  body += cm_line({across.x, across.y, up.x, up.y, corner.x, corner.y}) + "cm /" + image.name + " Do Q\n";
}

}  // namespace

// Text and image may be given together; both then go into one stream per page, the image first and
// the text over it. Fonts and the image object are made once before the page loop and shared by
// the pages.
Result<Json> add_watermark(Engine& engine, DocumentId id, const Watermark& options, ResourceNamer& namer) {
  auto page_count = open_page_count(engine, id);
  if (!page_count) return fail(std::move(page_count.error()));

  return apply_rewrite_edit(engine, id, "add_watermark", [&](ObjectDocument& document) -> Status {
    // Text of white space alone becomes empty and counts as absent, as does an empty image path.
    // The trimmed text is also the one drawn, since outer spaces would shift it off centre.
    std::string text = options.text ? trim_white_space(lossy_utf8(*options.text)) : std::string();
    std::optional<LoadedImage> image;
    if (options.image && !options.image->empty()) {
      auto loaded = load_image_file(*options.image);
      if (!loaded) return fail(std::move(loaded.error()));
      image = std::move(*loaded);
    }
    if (text.empty() && !image) return fail(command_error("EMPTY_WATERMARK"));

    return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
      QPDF& qpdf = document.qpdf();
      auto pages = stamp_page_list(qpdf, *page_count);
      if (!pages) return fail(std::move(pages.error()));
      auto selected = select_stamp_pages(options.pages, pages->size());
      if (!selected) return fail(std::move(selected.error()));
      float size = std::max(6.0f, options.size);
      auto color = parse_color(options.color);
      if (!color) return fail(std::move(color.error()));
      const std::vector<QPDFObjectHandle> stamped = pages_at(*pages, *selected);

      // Stays empty without text, which is what switches off the text part of the page loop.
      std::optional<StampFonts> fonts;
      if (!text.empty()) {
        // The text is the same on every page, so a single entry is prepared and the loop reads its
        // runs with front().
        auto prepared = prepare_stamp_fonts(document, options.font, {text}, namer, font_name_taken_on(stamped));
        if (!prepared) return fail(std::move(prepared.error()));
        fonts = std::move(*prepared);
      }
      std::optional<PlacedImage> placed;
      if (image) {
        QPDFObjectHandle xobject = watermark_image_xobject(qpdf, *image, options.opacity);
        // The one name is written into every page's stream, so a candidate is refused if any
        // stamped page already uses it for an XObject.
        std::string name = namer.unique_name("QvIm", [&](const std::string& candidate) {
          return std::ranges::any_of(stamped, [&](const QPDFObjectHandle& page) {
            return page_resource_has(page, "/XObject", candidate);
          });
        });
        placed = PlacedImage{std::move(name), xobject, image->width, image->height};
      }

      // Together with the lower limit above, this holds size to 6..400. In these calls the
      // constant stands first on purpose: std::max and std::min return their first argument when
      // the comparison is false, so a NaN size ends as 6 and a NaN scale as 0.02.
      size = std::min(400.0f, size);
      const float scale = std::min(1.0f, std::max(0.02f, options.scale));
      // Degrees to radians: 90 gives about 1.5708.
      const float radians = options.rotation * 0.017453292f;
      const float s = std::sin(radians);
      const float c = std::cos(radians);
      // Used as the capital height only when the text yields no runs and so no font to ask; size
      // 72 gives 50.4.
      const float fallback_height = 0.7f * size;

      for (const QPDFObjectHandle& page : stamped) {
        const PageGeometry geometry = page_geometry(page);
        const DisplayedSize shown = displayed_size(geometry);
        std::string body;
        if (placed) {
          if (auto set = set_page_resource(page, "/XObject", "/" + placed->name, placed->xobject); !set) return set;
          draw_image(body, geometry, shown, *placed, scale, s, c);
        }
        if (fonts) {
          // Only the text needs this state, as the image carries the opacity in its soft mask. The
          // "gs" line comes after the image is drawn; before it, the image would be faded twice.
          if (options.opacity < kOpaqueText) {
            QPDFObjectHandle state = qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            state.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
            // "/ca" governs filling and "/CA" stroking; both get the same value, with negative
            // opacity raised to 0.
            set_real_entry(state, "/ca", std::max(0.0f, options.opacity));
            set_real_entry(state, "/CA", std::max(0.0f, options.opacity));
            // Unlike the image's name, this one is chosen page by page, so it has to be free on
            // this page only.
            const std::string name = namer.unique_name(
                "QvGS", [&](const std::string& candidate) { return page_resource_has(page, "/ExtGState", candidate); });
            if (auto set = set_page_resource(page, "/ExtGState", "/" + name, state); !set) return set;
            body += "/" + name + " gs\n";
          }
          body += fill_color_line(*color);
          const std::vector<FontRun>& runs = fonts->runs.front();
          const float width = text_runs_width(runs, size);
          float cap = fallback_height;
          if (!runs.empty()) {
            // The first run's font stands for the whole line, even when later runs use another
            // one.
            const LoadedFont& first = *runs.front().font;
            cap = first.cap_height * size / (first.units_per_em ? first.units_per_em : 1000.0f);
          }
          if (auto added = add_stamp_font_resources(*fonts, page); !added) return added;
          // Steps back from the page centre by half the width along the text and half the capital
          // height across it, so the letters and not the baseline are centred. With width 200 and
          // cap 50, rotation 0 starts at (cx - 100, cy + 25); 90 degrees starts at (cx + 25, cy +
          // 100) and reads upwards.
          const float cx = shown.width / 2, cy = shown.height / 2;
          const PointF origin{cx - width * c / 2 + cap * s / 2, cy + width * s / 2 + cap * c / 2};
          draw_text_runs(body, *fonts, runs, text_matrix_at(geometry, origin, options.rotation), size);
        }
        // The behind flag is given twice: "/QvLayer" in the stream is for later rearrangements,
        // while the call below takes it from NewStamp.
        QPDFObjectHandle stream = stamp_stream(qpdf, StampKind::watermark, options.behind, body);
        const NewStamp stamp{stream.getObjGen(), StampKind::watermark, options.behind};
        if (auto arranged = arrange_page_stamps(qpdf, page, {&stamp, 1}, {}); !arranged) return arranged;
      }
      return {};
    });
  });
}
