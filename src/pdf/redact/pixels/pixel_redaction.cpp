/*
 * Paints marks over the pixels of an image and encodes the result as a new stream.
 * redact_image_pixels decodes the image, takes one sample per component from image_fill_samples
 * and has paint_marks_into_pixels overwrite the covered pixels in the decoded buffer.
 * redact_mask_image does the same for the soft mask and the mask, each at its own resolution,
 * before the image itself is encoded. Failures travel up as a PixelFailure.
 */
#include "pdf/redact/pixels/pixel_redaction.h"

#include <algorithm>
#include <cmath>

#include "pdf/images/image_stream_codec.h"

namespace {

// 1 bit gives 1 and 8 bits give 255; from 16 bits on the result stays at the most a uint16_t
// sample can hold.
uint32_t largest_sample(uint8_t bits) { return bits >= 16 ? 65'535u : (1u << bits) - 1u; }

// "/Decode" as floats (other elements 0); empty for anything but an array.
std::vector<float> decode_array(QPDFObjectHandle dict) {
  std::vector<float> values;
  QPDFObjectHandle decode = dict.getKey("/Decode");
  if (!decode.isArray()) return values;
  for (QPDFObjectHandle item : decode.aitems()) {
    values.push_back(item.isInteger() || item.isReal() ? static_cast<float>(item.getNumericValue()) : 0.0f);
  }
  return values;
}

// Asked only about images of one component, where an "/ICCBased" space is a gray one. In an
// "/Indexed" or "/Separation" space the sample is a palette index or an amount of ink, so a
// brightness would mean something else there.
bool gray_color_space(QPDFObjectHandle space) {
  if (space.isName()) {
    const std::string name = space.getName();
    return name == "/DeviceGray" || name == "/CalGray" || name == "/G";
  }
  return space.isArray() && space.getArrayNItems() > 0 && space.getArrayItem(0).isName() &&
         space.getArrayItem(0).getName() == "/ICCBased";
}

// Gives one value from 0 to 1 per component, with the colour model told by their number. Red, 1 0
// 0, becomes 0 1 1 0 in four components and 0.299 in gray.
std::vector<float> fill_values(QPDFObjectHandle dict, uint64_t components, RgbColor fill) {
  if (components == 3) return {fill.r, fill.g, fill.b};
  if (components == 4) {
    const float k = 1.0f - std::max({fill.r, fill.g, fill.b});
    // Black returns early, since 1 - k would be a divisor of 0 below.
    if (k >= 1.0f) return {0, 0, 0, k};
    return {(1 - fill.r - k) / (1 - k), (1 - fill.g - k) / (1 - k), (1 - fill.b - k) / (1 - k), k};
  }
  if (components == 1) {
    if (gray_color_space(dict.getKey("/ColorSpace"))) return {0.299f * fill.r + 0.587f * fill.g + 0.114f * fill.b};
    return {0.0f};
  }
  return std::vector<float>(static_cast<size_t>(std::min<uint64_t>(components, 4096)), 0.0f);
}

// The index counts samples from the start of the row, not pixels. 16-bit samples are stored high
// byte first and small ones are packed from the high bit down: at 2 bits, index 5 starts at bit
// 10, so it lies in byte 1 with a shift of 4. The depth must be 1, 2, 4, 8 or 16, as
// paint_marks_into_pixels checks, or a sample could cross a byte.
void put_sample(uint8_t* row, uint64_t index, uint8_t bits, uint16_t sample) {
  if (bits == 8) {
    row[index] = static_cast<uint8_t>(sample);
  } else if (bits == 16) {
    row[index * 2] = static_cast<uint8_t>(sample >> 8);
    row[index * 2 + 1] = static_cast<uint8_t>(sample);
  } else {
    const uint64_t bit = index * bits;
    const unsigned shift = 8u - bits - static_cast<unsigned>(bit % 8);
    const unsigned mask = ((1u << bits) - 1u) << shift;
    uint8_t& byte = row[bit / 8];
    byte = static_cast<uint8_t>((byte & ~mask) | ((static_cast<unsigned>(sample) << shift) & mask));
  }
}

// A pixel index range [first, last) from a floating bound, clamped to
// 0..limit.
uint64_t clamp_index(double value, uint64_t limit) {
  if (std::isnan(value) || value <= 0) return 0;
  if (value >= static_cast<double>(limit)) return limit;
  return static_cast<uint64_t>(value);
}

}  // namespace

std::vector<uint16_t> image_fill_samples(QPDFObjectHandle image_dict, const DecodedImage& image, RgbColor fill) {
  const std::vector<float> decode = decode_array(image_dict);
  if (image.image_mask) {
    // In a stencil mask a 0 paints and a 1 leaves the page as it is, unless "/Decode" is reversed.
    // The sample chosen is the one that paints nothing.
    const bool inverted = decode.size() >= 2 && decode[0] > decode[1];
    return {static_cast<uint16_t>(inverted ? 0 : 1)};
  }
  const float largest = static_cast<float>(largest_sample(image.bits));
  std::vector<float> values = fill_values(image_dict, image.components, fill);
  std::vector<uint16_t> samples;
  samples.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    float v = values[i];
    // A reversed pair turns low samples into high values, so the fill is turned round as well:
    // under 1 0 at 8 bits, white is stored as 0.
    if (decode.size() >= 2 * i + 2 && decode[2 * i] > decode[2 * i + 1]) v = 1.0f - v;
    v = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f);
    samples.push_back(static_cast<uint16_t>(std::clamp(std::round(v * largest), 0.0f, 65'535.0f)));
  }
  return samples;
}

// Marks are in page space, and ctm carries the unit square of the image there. A matrix with a
// determinant near 0 cannot be inverted to find the pixels under a mark.
void paint_marks_into_pixels(DecodedImage& image, const AffineMatrix& ctm, std::span<const MarkRect> marks,
                             std::span<const uint16_t> fill) {
  const double a = ctm.a, b = ctm.b, c = ctm.c, d = ctm.d, e = ctm.e, f = ctm.f;
  const double det = a * d - b * c;
  if (!std::isfinite(det) || std::abs(det) < 1e-12 || image.width == 0 || image.height == 0) return;
  const auto row_bytes = image_row_bytes(image.width, image.components, image.bits);
  const auto needed = image_sample_bytes(image.width, image.height, image.components, image.bits);
  // The loops below write through plain row pointers, so the buffer must be known to hold all rows
  // first.
  if (!row_bytes || !needed || image.samples.size() < *needed) return;
  if (image.bits != 1 && image.bits != 2 && image.bits != 4 && image.bits != 8 && image.bits != 16) return;

  const double width = static_cast<double>(image.width);
  const double height = static_cast<double>(image.height);
  // Half the longer side of a pixel on the page. Pixels are tested by their centres, so in an
  // upright image this also catches one that a mark touches only at its edge: 100 pixels across
  // 200 units are 2 wide each and need a margin of 1.
  const double margin = 0.5 * std::max(std::hypot(a / width, b / width), std::hypot(c / height, d / height));
  const uint64_t painted = std::min<uint64_t>(image.components, fill.size());

  for (const MarkRect& mark : marks) {
    const double x0 = mark.x0 - margin, y0 = mark.y0 - margin;
    const double x1 = mark.x1 + margin, y1 = mark.y1 + margin;
    double u_min = INFINITY, u_max = -INFINITY, v_min = INFINITY, v_max = -INFINITY;
    // The corners of the grown mark go back through the inverse matrix, and their extremes bound
    // the pixels that need a test.
    for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}}) {
      const double u = (d * (x - e) - c * (y - f)) / det;
      const double v = (a * (y - f) - b * (x - e)) / det;
      u_min = std::min(u_min, u);
      u_max = std::max(u_max, u);
      v_min = std::min(v_min, v);
      v_max = std::max(v_max, v);
    }
    const uint64_t first_column = clamp_index(std::floor(u_min * width), image.width);
    const uint64_t end_column = clamp_index(std::ceil(u_max * width), image.width);
    // Row 0 is the top of the image while v grows upwards, so the largest v gives the first row: v
    // from 0.75 to 1 in 8 rows covers rows 0 and 1.
    const uint64_t first_row = clamp_index(std::floor((1 - v_max) * height), image.height);
    const uint64_t end_row = clamp_index(std::ceil((1 - v_min) * height), image.height);
    for (uint64_t row = first_row; row < end_row; ++row) {
      uint8_t* row_data = image.samples.data() + row * *row_bytes;
      const double v = 1.0 - (static_cast<double>(row) + 0.5) / height;
      for (uint64_t column = first_column; column < end_column; ++column) {
        const double u = (static_cast<double>(column) + 0.5) / width;
        const double px = a * u + c * v + e;
        const double py = b * u + d * v + f;
        // Under rotation or skew the range of rows and columns reaches beyond the mark, so each
        // centre is checked on the page.
        if (px < x0 || px > x1 || py < y0 || py > y1) continue;
        for (uint64_t component = 0; component < painted; ++component) {
          put_sample(row_data, column * image.components + component, image.bits, fill[component]);
        }
      }
    }
  }
}

// An empty optional means that the key holds no mask image to repaint, such as a direct array of
// colour keys; an error means that there is something which could not be handled. The same ctm
// fits because a mask covers the unit square of its image.
PixelResult<std::optional<QPDFObjectHandle>> redact_mask_image(QPDF& document, QPDFObjectHandle image,
                                                                const AffineMatrix& ctm,
                                                                std::span<const MarkRect> marks,
                                                                const char* key, bool opaque) {
  QPDFObjectHandle dict = image.getDict();
  if (!dict.hasKey(key)) return std::optional<QPDFObjectHandle>{};
  QPDFObjectHandle mask = dict.getKey(key);
  if (!mask.isIndirect()) return std::optional<QPDFObjectHandle>{};
  if (!mask.isStream()) return std::unexpected(PixelFailure::undecodable);
  auto decoded = decode_image(document, mask);
  if (!decoded) return std::unexpected(PixelFailure::undecodable);
  // With the usual "/Decode", the largest sample of a soft mask is full opacity and a 0 in a
  // stencil mask paints, so either value makes the fill show where a mark lies.
  const uint16_t value = opaque ? static_cast<uint16_t>(largest_sample(decoded->bits)) : uint16_t{0};
  const std::vector<uint16_t> fill(static_cast<size_t>(std::min<uint64_t>(decoded->components, 4096)), value);
  paint_marks_into_pixels(*decoded, ctm, marks, fill);
  auto encoded = encode_image_stream(document, mask.getDict(), *decoded, false, 0);
  if (!encoded) return std::unexpected(PixelFailure::unencodable);
  return std::optional<QPDFObjectHandle>{*encoded};
}

PixelResult<RedactedImage> redact_image_pixels(QPDF& document, std::span<const MarkRect> marks, RgbColor fill,
                                               QPDFObjectHandle image, const AffineMatrix& ctm) {
  try {
    if (!image.isStream()) return std::unexpected(PixelFailure::undecodable);
    auto decoded = decode_image(document, image);
    if (!decoded) return std::unexpected(PixelFailure::undecodable);
    const std::vector<uint16_t> samples = image_fill_samples(image.getDict(), *decoded, fill);
    paint_marks_into_pixels(*decoded, ctm, marks, samples);

    auto soft_mask = redact_mask_image(document, image, ctm, marks, "/SMask", true);
    // A failure in either mask returns before the image is encoded, so no result comes back with
    // only some of its parts painted.
    if (!soft_mask) return std::unexpected(soft_mask.error());
    auto mask = redact_mask_image(document, image, ctm, marks, "/Mask", false);
    if (!mask) return std::unexpected(mask.error());

    QPDFObjectHandle dict = image.getDict().shallowCopy();
    dict.removeKey("/SMask");
    // The keys are removed from a copy, leaving the source dictionary as it was. "/Mask" goes only
    // when a repainted one exists, so an array of colour keys stays, and the new masks travel
    // beside the image in the result.
    if (*mask) dict.removeKey("/Mask");
    auto encoded = encode_image_stream(document, dict, *decoded, decoded->from_jpeg, 92);
    if (!encoded) return std::unexpected(PixelFailure::unencodable);
    return RedactedImage{*encoded, *soft_mask, *mask};
  } catch (const std::exception&) {
    return std::unexpected(PixelFailure::undecodable);
  }
}
