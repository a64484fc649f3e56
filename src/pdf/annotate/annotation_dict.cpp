/*
 * Turns the annotation model into its PDF dictionary. build_annotation_dict starts from an empty
 * dictionary or a copy of the existing one, writes the keys common to all kinds, then those of the
 * kind, and last the appearance. Coordinates in the model are in view space with y downwards; the
 * caller's matrix takes them to PDF space through view_rect_to_pdf and points_to_pdf.
 * annotation_rect works on the model alone and has to run before the dictionary is built if the
 * geometry has changed, since /Rect is taken from info.rect as it stands.
 */
#include "pdf/annotate/annotation_dict.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdio>

#include "pdf/annotate/annotation_appearance.h"
#include "pdf/annotate/generated_appearances.h"
#include "pdf/forms/appearance_builder.h"
#include "pdf/objects/pdf_number.h"
#include "pdf/objects/text_string.h"

namespace {

// The first text of a row is the key that stamp_preset compares, case included. The views point at
// string literals, so a preset returned by copy stays valid.
constexpr std::array<StampPreset, 7> kStampPresets = {{
    {"Approved", "APPROVED", {0.09f, 0.55f, 0.27f}},
    {"NotApproved", "NOT APPROVED", {0.80f, 0.13f, 0.16f}},
    {"Draft", "DRAFT", {0.15f, 0.39f, 0.92f}},
    {"Final", "FINAL", {0.09f, 0.55f, 0.27f}},
    {"Confidential", "CONFIDENTIAL", {0.80f, 0.13f, 0.16f}},
    {"ForComment", "FOR COMMENT", {0.15f, 0.39f, 0.92f}},
    {"Expired", "EXPIRED", {0.80f, 0.13f, 0.16f}},
}};

QPDFObjectHandle name(std::string_view text) { return QPDFObjectHandle::newName("/" + std::string(text)); }

QPDFObjectHandle real_array(const std::vector<float>& values) {
  QPDFObjectHandle array = QPDFObjectHandle::newArray();
  for (float value : values) array.appendItem(exact_real(value));
  return array;
}

// For values where three decimals are enough, the rectangle and the colors; real_array keeps the
// full float for geometry.
QPDFObjectHandle rounded_array(std::initializer_list<float> values) {
  QPDFObjectHandle array = QPDFObjectHandle::newArray();
  for (float value : values) array.appendItem(pdf_real(round_to_thousandths(value)));
  return array;
}

QPDFObjectHandle color_array(const RgbColor& color) { return rounded_array({color.r, color.g, color.b}); }

// Text that is absent and text that does not parse both come back as no color, so callers need a
// single fallback.
std::optional<RgbColor> usable_color(const std::optional<std::string>& text) {
  return text ? parse_hex_color(*text) : std::nullopt;
}

AnnotationPoint map(const AffineMatrix& m, float x, float y) {
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

// Seconds since 1970 (UTC) as the fourteen digits YYYYMMDDHHmmSS; times
// before 1970 are taken as its start.
std::string date_digits(int64_t seconds) {
  using namespace std::chrono;
  const sys_seconds at{std::chrono::seconds(std::max<int64_t>(seconds, 0))};
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{at - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u%02lld%02lld%02lld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

// Whole seconds and the nanoseconds left over: 1,500,000,000 ns gives {1, 500000000}. A clock set
// before 1970 gives {0, 0}, which keeps the unsigned part from wrapping.
std::pair<int64_t, uint32_t> clock_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  if (nanos < 0) return {0, 0};
  return {nanos / 1'000'000'000, static_cast<uint32_t>(nanos % 1'000'000'000)};
}

}  // namespace

std::optional<StampPreset> stamp_preset(std::string_view name) {
  for (const StampPreset& preset : kStampPresets) {
    if (preset.name == name) return preset;
  }
  return std::nullopt;
}

std::string default_stamp_name(const std::optional<std::string>& name) { return name.value_or("Approved"); }

std::string_view annotation_subtype(AnnotationKind kind) {
  switch (kind) {
    case AnnotationKind::highlight: return "Highlight";
    case AnnotationKind::underline: return "Underline";
    case AnnotationKind::strikeout: return "StrikeOut";
    case AnnotationKind::squiggly: return "Squiggly";
    case AnnotationKind::note: return "Text";
    case AnnotationKind::ink: return "Ink";
    case AnnotationKind::square: return "Square";
    case AnnotationKind::circle: return "Circle";
    // Both kinds share one subtype; in the dictionary the /LE line endings tell them apart.
    case AnnotationKind::line:
    case AnnotationKind::arrow: return "Line";
    case AnnotationKind::freetext: return "FreeText";
    case AnnotationKind::stamp: return "Stamp";
    case AnnotationKind::other: return "";
  }
  return "";
}

bool is_text_markup(AnnotationKind kind) {
  return kind == AnnotationKind::highlight || kind == AnnotationKind::underline ||
         kind == AnnotationKind::strikeout || kind == AnnotationKind::squiggly;
}

PdfPlacement view_rect_to_pdf(const AffineMatrix& m, const Rect& rect) {
  // All four corners are mapped because a rotated page swaps or reverses the axes, so no fixed
  // pair of corners is sure to be the lower left and upper right.
  const AnnotationPoint corners[4] = {map(m, rect.x, rect.y), map(m, rect.x + rect.w, rect.y),
                                      map(m, rect.x, rect.y + rect.h), map(m, rect.x + rect.w, rect.y + rect.h)};
  // fmin and fmax return the other operand when one is NaN, so the first corner sets the bounds
  // without a special case.
  float x0 = NAN, y0 = NAN, x1 = NAN, y1 = NAN;
  for (const AnnotationPoint& p : corners) {
    x0 = std::fmin(x0, p.x), y0 = std::fmin(y0, p.y), x1 = std::fmax(x1, p.x), y1 = std::fmax(y1, p.y);
  }
  PdfPlacement placement;
  placement.rect = {x0, y0, x1, y1};
  const float bottom = rect.y + rect.h;
  // A point (u, v) in the annotation's own space is (rect.x + u, bottom - v) in view space;
  // putting that into the matrix negates c and d and moves the origin to the mapped lower left.
  // With the matrix {1, 0, 0, -1, 0, 792} and the rectangle x 100, y 50, w 200, h 30, bottom is
  // 80, /Rect becomes 100 712 300 742 and the origin lands at (100, 712).
  placement.appearance = {m.a, m.b, -m.c, -m.d, m.a * rect.x + m.c * bottom + m.e, m.b * rect.x + m.d * bottom + m.f};
  return placement;
}

std::vector<float> points_to_pdf(const std::vector<AnnotationPoint>& points, const AffineMatrix& m) {
  std::vector<float> numbers;
  numbers.reserve(points.size() * 2);
  for (const AnnotationPoint& p : points) {
    const AnnotationPoint mapped = map(m, p.x, p.y);
    numbers.push_back(mapped.x);
    numbers.push_back(mapped.y);
  }
  return numbers;
}

void annotation_rect(AnnotationInfo& info) {
  auto grown_box = [&](const std::vector<AnnotationPoint>& points, float grow) {
    float x0 = NAN, y0 = NAN, x1 = NAN, y1 = NAN;
    for (const AnnotationPoint& p : points) {
      x0 = std::fmin(x0, p.x), y0 = std::fmin(y0, p.y), x1 = std::fmax(x1, p.x), y1 = std::fmax(y1, p.y);
    }
    // Growing on both sides adds twice the allowance to the width and height. Points must not be
    // empty, or the bounds stay NaN; the callers check this.
    info.rect = {x0 - grow, y0 - grow, x1 - x0 + 2 * grow, y1 - y0 + 2 * grow};
  };
  switch (info.kind) {
    case AnnotationKind::highlight:
    case AnnotationKind::underline:
    case AnnotationKind::strikeout:
    case AnnotationKind::squiggly: {
      if (info.quads.empty()) return;
      float x0 = NAN, y0 = NAN, x1 = NAN, y1 = NAN;
      for (const Rect& q : info.quads) {
        x0 = std::fmin(x0, q.x), y0 = std::fmin(y0, q.y);
        x1 = std::fmax(x1, q.x + q.w), y1 = std::fmax(y1, q.y + q.h);
      }
      info.rect = {x0, y0, x1 - x0, y1 - y0};
      return;
    }
    case AnnotationKind::ink: {
      std::vector<AnnotationPoint> points;
      for (const auto& stroke : info.ink) points.insert(points.end(), stroke.begin(), stroke.end());
      // Half the stroke lies outside the path on each side, plus one unit of margin: width 2 grows
      // the box by 2.
      if (!points.empty()) grown_box(points, info.width * 0.5f + 1);
      return;
    }
    case AnnotationKind::line:
    case AnnotationKind::arrow: {
      if (!info.line) return;
      const auto& l = *info.line;
      float grow = info.width * 0.5f + 1;
      // Room for the arrow head, at least 8 units. Width 2 gives 2 + 8 = 10, width 4 gives 3 + 12
      // = 15.
      if (info.kind == AnnotationKind::arrow) grow += std::fmax(3 * info.width, 8.0f);
      grown_box({{l[0], l[1]}, {l[2], l[3]}}, grow);
      return;
    }
    default:
      if (info.rect.w < 1) info.rect.w = 1;
      if (info.rect.h < 1) info.rect.h = 1;
      return;
  }
}

std::string annotation_date_text(int64_t seconds) { return "D:" + date_digits(seconds) + "Z"; }

std::string annotation_name(int64_t seconds, uint32_t nanoseconds) {
  char suffix[8];
  // The mask keeps the result at four digits, so it fits the buffer with its terminator. For
  // example 0x12345678 folds to 444c.
  std::snprintf(suffix, sizeof suffix, "%04x", (nanoseconds ^ (nanoseconds >> 16)) & 0xffffu);
  return "qv-" + date_digits(seconds) + "-" + suffix;
}

float round_to_thousandths(float value) { return static_cast<float>(std::round(value * 1000.0f) / 1000.0f); }

// Fixed notation matters because PDF numbers have no exponent form. The added ".0" keeps a whole
// value written as a real: 1 becomes "1.0", and negative zero becomes "0.0".
QPDFObjectHandle exact_real(float value) {
  if (!std::isfinite(value)) return QPDFObjectHandle::newReal("0.0");
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  std::string written = error == std::errc() ? std::string(text, end) : "0";
  if (written == "-0") written = "0";
  if (written.find('.') == std::string::npos) written += ".0";
  return QPDFObjectHandle::newReal(written);
}

QPDFObjectHandle build_annotation_dict(ObjectDocument& document, const AnnotationInfo& info,
                                       const AffineMatrix& to_pdf, const AnnotationDictTarget& target) {
  // Read once so that /M, /CreationDate and the digits in /NM agree.
  const int64_t seconds = clock_now().first;
  const std::string date = annotation_date_text(seconds);
  QPDFObjectHandle existing = target.existing.value_or(QPDFObjectHandle::newNull());
  // The copy keeps keys that are not set below, and replacing its keys leaves the existing
  // dictionary itself unchanged until the caller stores the result.
  QPDFObjectHandle dict = target.existing ? existing.shallowCopy() : QPDFObjectHandle::newDictionary();
  const PdfPlacement placement = view_rect_to_pdf(to_pdf, info.rect);
  dict.replaceKey("/Type", name("Annot"));
  dict.replaceKey("/Subtype", name(annotation_subtype(info.kind)));
  dict.replaceKey("/Rect", rounded_array({placement.rect[0], placement.rect[1], placement.rect[2], placement.rect[3]}));
  dict.replaceKey("/P", target.page);
  dict.replaceKey("/M", QPDFObjectHandle::newString(date));
  // Identity is given once. A rewritten annotation keeps its own creation date, flags, name and
  // author through the copy; only /M moves on. The value 4 in /F is the PDF standard's Print flag.
  if (!target.existing) {
    dict.replaceKey("/CreationDate", QPDFObjectHandle::newString(date));
    dict.replaceKey("/F", QPDFObjectHandle::newInteger(4));
    // The second reading supplies only the nanosecond part of the name; the seconds stay those of
    // the first.
    const auto [again, nanoseconds] = clock_now();
    dict.replaceKey("/NM", QPDFObjectHandle::newString(annotation_name(seconds, again == 0 ? 0 : nanoseconds)));
    if (info.author) dict.replaceKey("/T", pdf_text_string(*info.author));
  }
  dict.replaceKey("/CA", exact_real(info.opacity));
  if (!info.contents.empty()) {
    dict.replaceKey("/Contents", pdf_text_string(info.contents));
  } else {
    // Without this an emptied text would live on in the copied dictionary. The same holds for the
    // other removeKey calls below.
    dict.removeKey("/Contents");
  }
  // A missing or unreadable color falls back to black, whereas a missing fill stays absent and
  // means no fill.
  const RgbColor color = usable_color(info.color).value_or(RgbColor{0, 0, 0});
  const std::optional<RgbColor> fill = usable_color(info.fill);

  auto set_border = [&] {
    QPDFObjectHandle border = QPDFObjectHandle::newDictionary();
    border.replaceKey("/Type", name("Border"));
    border.replaceKey("/W", exact_real(info.width));
    border.replaceKey("/S", name("S"));
    dict.replaceKey("/BS", border);
    // The copied dictionary may still hold the older border key, which would describe a width
    // other than the one in /BS.
    dict.removeKey("/Border");
  };

  // Free text uses /C for its background, so the fill goes there and the model's color goes into
  // the /DA string as the text color.
  if (info.kind == AnnotationKind::freetext) {
    if (fill) {
      dict.replaceKey("/C", color_array(*fill));
    } else {
      dict.removeKey("/C");
    }
    dict.replaceKey("/DA", QPDFObjectHandle::newString("/Helv " + format_pdf_number(info.font_size) + " Tf " +
                                                       format_pdf_number(color.r) + " " + format_pdf_number(color.g) +
                                                       " " + format_pdf_number(color.b) + " rg"));
    dict.replaceKey("/Q", QPDFObjectHandle::newInteger(0));
    set_border();
  } else {
    dict.replaceKey("/C", color_array(color));
    if (is_text_markup(info.kind)) {
      std::vector<float> numbers;
      for (const Rect& q : info.quads) {
        // Corner order is upper left, upper right, lower left, lower right as displayed, giving
        // eight numbers per quadrilateral. The order is fixed in view space, so it follows the
        // text on a rotated page too.
        const auto corners = points_to_pdf(
            {{q.x, q.y}, {q.x + q.w, q.y}, {q.x, q.y + q.h}, {q.x + q.w, q.y + q.h}}, to_pdf);
        numbers.insert(numbers.end(), corners.begin(), corners.end());
      }
      dict.replaceKey("/QuadPoints", real_array(numbers));
    } else {
      const bool bordered = info.kind == AnnotationKind::ink || info.kind == AnnotationKind::square ||
                            info.kind == AnnotationKind::circle || info.kind == AnnotationKind::line ||
                            info.kind == AnnotationKind::arrow;
      if (bordered) set_border();
      switch (info.kind) {
        case AnnotationKind::note:
          // Only a new note gets an icon name; a rewritten one keeps the icon it had.
          if (!target.existing) dict.replaceKey("/Name", name("Comment"));
          break;
        case AnnotationKind::ink: {
          QPDFObjectHandle strokes = QPDFObjectHandle::newArray();
          for (const auto& stroke : info.ink) strokes.appendItem(real_array(points_to_pdf(stroke, to_pdf)));
          dict.replaceKey("/InkList", strokes);
          break;
        }
        case AnnotationKind::square:
        case AnnotationKind::circle:
          if (fill) {
            dict.replaceKey("/IC", color_array(*fill));
          } else {
            dict.removeKey("/IC");
          }
          break;
        case AnnotationKind::line:
        case AnnotationKind::arrow: {
          // With no line in the model, an /L from the copied dictionary stays.
          if (info.line) {
            const auto& l = *info.line;
            dict.replaceKey("/L", real_array(points_to_pdf({{l[0], l[1]}, {l[2], l[3]}}, to_pdf)));
          }
          QPDFObjectHandle ends = QPDFObjectHandle::newArray();
          ends.appendItem(name("None"));
          // The second entry belongs to the end point, l[2] and l[3], so an arrow points from the
          // first point to the second.
          ends.appendItem(name(info.kind == AnnotationKind::arrow ? "OpenArrow" : "None"));
          dict.replaceKey("/LE", ends);
          break;
        }
        case AnnotationKind::stamp:
          if (info.stamp) dict.replaceKey("/Name", name(*info.stamp));
          break;
        default: break;
      }
    }
  }

  if (!target.keep_appearance) {
    // The old /AP still names the streams drawn for the previous state.
    if (target.existing) delete_generated_appearances(document.qpdf(), dict);
    QPDFObjectHandle stream = build_annotation_appearance(document, info, to_pdf, target.image);
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    ap.replaceKey("/N", stream);
    // The whole /AP is replaced, so rollover or down appearances from the old one are no longer
    // referenced.
    dict.replaceKey("/AP", ap);
  }
  return dict;
}
