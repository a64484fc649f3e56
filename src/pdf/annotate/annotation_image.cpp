/*
 * Gets the bytes of a stamp image from a file or base64 text and turns them into an image XObject.
 * read_image_source only fetches and limits the input; add_image_xobject then picks the format
 * from the leading bytes, not from the file name. JPEG data is embedded as it is, while PNG is
 * decoded and split into color samples and, where needed, a soft mask.
 */
#include "pdf/annotate/annotation_image.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include "lib/base64.h"
#include "pdf/annotate/image/image_bytes.h"
#include "pdf/images/decoded_pixels.h"
#include "pdf/images/image_xobject.h"
#include "pdf/images/loaded_image.h"
#include "pdf/objects/stream_data.h"

namespace {

bool has_stamp_extension(const std::filesystem::path& path) {
  // A name whose only dot is its first character has no extension.
  std::string extension = path.filename().extension().string();
  // Also turns down a name that ends in a dot, whose extension is the dot alone.
  if (extension.size() < 2) return false;
  extension.erase(0, 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension == "png" || extension == "jpg" || extension == "jpeg";
}

bool starts_with(std::span<const uint8_t> data, std::initializer_list<uint8_t> prefix) {
  if (data.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), data.begin());
}

Result<QPDFObjectHandle> png_xobject(QPDF& qpdf, std::span<const uint8_t> data) {
  auto size = read_png_size(data);
  if (!size) return fail(std::move(size.error()));
  // Checked before decoding, so an image with an excessive side is refused without its pixels
  // being unpacked.
  if (size->width < 1 || size->height < 1 || size->width > kMaxStampPngSide || size->height > kMaxStampPngSide) {
    return fail(command_error("IMAGE_TOO_LARGE"));
  }
  auto decoded = decode_png(data, uint64_t{kMaxStampPngSide} * kMaxStampPngSide);
  if (!decoded) {
    // A PNG that cannot be decoded is reported as invalid, since its signature was already
    // recognized; other codes pass through.
    if (decoded.error().code == "UNSUPPORTED_IMAGE") decoded.error().code = "IMAGE_INVALID";
    return fail(std::move(decoded.error()));
  }
  const uint8_t channels = decoded->channels;
  if (channels < 1 || channels > 4) return fail(command_error("IMAGE_UNSUPPORTED"));
  const bool has_alpha = channels == 2 || channels == 4;
  // Alpha is the last channel: 2 channels leave 1 for gray, 4 leave 3 for RGB.
  const size_t color_channels = has_alpha ? channels - 1u : channels;
  const size_t pixels = size_t{decoded->width} * decoded->height;
  std::vector<uint8_t> color(pixels * color_channels);
  std::vector<uint8_t> alpha;
  bool translucent = false;
  if (has_alpha) {
    alpha.resize(pixels);
    // Separates the interleaved samples, because a PDF image keeps its alpha in another stream. An
    // RGBA pixel 10 20 30 128 puts 10 20 30 in color and 128 in alpha.
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t* pixel = &decoded->samples[i * channels];
      std::memcpy(&color[i * color_channels], pixel, color_channels);
      alpha[i] = pixel[color_channels];
      translucent |= alpha[i] != 255;
    }
  } else {
    color = std::move(decoded->samples);
  }
  std::optional<QPDFObjectHandle> mask;
  // An alpha channel that is 255 throughout adds nothing, so no mask is written for it.
  if (translucent) mask = new_stream(qpdf, alpha, image_xobject_dict(decoded->width, decoded->height, "/DeviceGray"));
  QPDFObjectHandle dict =
      image_xobject_dict(decoded->width, decoded->height, color_channels == 1 ? "/DeviceGray" : "/DeviceRGB");
  if (mask) dict.replaceKey("/SMask", *mask);
  return new_stream(qpdf, color, dict);
}

}  // namespace

Result<std::vector<uint8_t>> read_image_source(const ImageSource& source) {
  // A path takes precedence; base64 is looked at only when there is none.
  if (source.path) {
    const std::filesystem::path path(*source.path);
    if (!has_stamp_extension(path)) return fail(command_error("IMAGE_UNSUPPORTED"));
    auto bytes = read_image_file(path, kMaxStampImageBytes);
    // Gives an oversized file the same code that add_image_xobject uses for too many bytes.
    if (!bytes && bytes.error().code == "FILE_TOO_LARGE") return fail(command_error("IMAGE_TOO_LARGE"));
    return bytes;
  }
  if (!source.base64) return fail(command_error("IMAGE_INVALID"));
  auto decoded = decode_base64_strict(base64_payload(*source.base64));
  if (!decoded) return fail(command_error("IMAGE_INVALID"));
  return std::move(*decoded);
}

Result<QPDFObjectHandle> add_image_xobject(QPDF& qpdf, std::span<const uint8_t> data) {
  // Repeated here because base64 input has not been measured yet.
  if (data.size() > kMaxStampImageBytes) return fail(command_error("IMAGE_TOO_LARGE"));
  if (data.size() >= 4 && starts_with(data, {0x89, 0x50, 0x4E, 0x47})) return png_xobject(qpdf, data);
  if (starts_with(data, {0xFF, 0xD8})) {
    auto info = jpeg_info(data);
    if (!info) return fail(std::move(info.error()));
    // Stored byte for byte; the writer never compresses streams.
    return new_jpeg_xobject(qpdf, data, *info);
  }
  return fail(command_error("IMAGE_UNSUPPORTED"));
}
