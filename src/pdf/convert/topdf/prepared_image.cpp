/*
 * Turns an image file into the stream entries and data of a PDF image. prepare_image_file checks
 * the extension and reads the file, then prepare_image_bytes picks the path from the leading
 * bytes. A JPEG is embedded as it is, with only its header read; PNG and WebP are decoded, split
 * into colour and alpha, and each part goes through image_xobject_dict to be compressed. Errors
 * come back as results and end the chain at once.
 */
#include "pdf/convert/topdf/prepared_image.h"

#include <zlib.h>

#include "files/output_path.h"
#include "pdf/images/decoded_pixels.h"
#include "pdf/images/jpeg_color.h"
#include "pdf/images/jpeg_frame.h"
#include "pdf/images/loaded_image.h"

namespace {

bool admitted_extension(const std::filesystem::path& path) {
  const std::string extension = lower_extension(path);
  return extension == "png" || extension == "jpg" || extension == "jpeg" || extension == "webp";
}

std::string size_entries(uint32_t width, uint32_t height, std::string_view color_space) {
  return "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
         " /ColorSpace /" + std::string(color_space) + " /BitsPerComponent 8";
}

// The header is read before the file's bytes are moved into the stream. Width, height and
// orientation come from that header; the pixels are never decoded here.
Result<PreparedImage> prepare_jpeg(std::vector<uint8_t> file) {
  auto header = read_jpeg_header(file);
  if (!header) return fail(std::move(header.error()));
  const JpegFrame& frame = header->frame;
  std::string entries = size_entries(frame.width, frame.height, jpeg_color_space(frame)) + " /Filter /DCTDecode";
  // The four pairs stand for four colour components, each turned round so that sample 0 reads as 1
  // and 255 as 0.
  if (jpeg_samples_inverted(frame)) entries += " /Decode [1 0 1 0 1 0 1 0]";
  PreparedImage image;
  image.image = ImageStream{std::move(entries), std::make_shared<const Bytes>(std::move(file))};
  image.width = frame.width;
  image.height = frame.height;
  image.orientation = header->orientation;
  return image;
}

// A decoder's refusal of a picture too large to decode is this job's
// "UNSUPPORTED_IMAGE"; its other errors already are.
CommandError unsupported(CommandError error) {
  if (error.code == "IMAGE_TOO_LARGE") {
    return error_with_message("UNSUPPORTED_IMAGE", "the decoded image would take more than 64 MiB");
  }
  return error;
}

// Orientation is left at its default of 1 on this path.
Result<PreparedImage> prepare_decoded(Result<DecodedPixels> decoded) {
  if (!decoded) return fail(unsupported(std::move(decoded.error())));
  return image_stream_from_pixels(decoded->width, decoded->height, decoded->channels, decoded->samples);
}

bool is_png(std::span<const uint8_t> file) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The length test must come first, because std::equal reads eight bytes from the file without a
  // bound of its own.
  return file.size() >= 8 && std::equal(std::begin(kSignature), std::end(kSignature), file.begin());
}

bool is_webp(std::span<const uint8_t> file) {
  // Bytes 4 to 7 hold the RIFF chunk's length and are skipped, so any length is accepted here.
  return file.size() >= 13 && std::equal(file.begin(), file.begin() + 4, "RIFF") &&
         std::equal(file.begin() + 8, file.begin() + 12, "WEBP");
}

}  // namespace

Result<ImageStream> image_xobject_dict(uint32_t width, uint32_t height, std::string_view color_space,
                                       Bytes samples) {
  std::string entries = size_entries(width, height, color_space);
  // compressBound gives the worst case, so the buffer is large enough for any input; compress2
  // then overwrites compressed_size with the length really used.
  uLongf compressed_size = compressBound(static_cast<uLong>(samples.size()));
  Bytes compressed(compressed_size);
  const int status = compress2(compressed.data(), &compressed_size, samples.data(),
                               static_cast<uLong>(samples.size()), Z_DEFAULT_COMPRESSION);
  if (status != Z_OK) {
    return fail(error_with_message("ENCODE_FAILED", zError(status) ? zError(status) : "compression failed"));
  }
  // For 1000 samples, 980 compressed bytes are used (999 < 1000), while 981 are not and the
  // samples are stored raw without a /Filter.
  if (compressed_size + 19 < samples.size()) {
    // The unused tail must go: the serializer writes the whole buffer and takes /Length from its
    // size.
    compressed.resize(compressed_size);
    compressed.shrink_to_fit();
    entries += " /Filter /FlateDecode";
    return ImageStream{std::move(entries), std::make_shared<const Bytes>(std::move(compressed))};
  }
  return ImageStream{std::move(entries), std::make_shared<const Bytes>(std::move(samples))};
}

Result<PreparedImage> image_stream_from_pixels(uint32_t width, uint32_t height, uint8_t channels,
                                               std::span<const uint8_t> samples) {
  // This also keeps a channel count of 0 from reaching the division below.
  if (channels < 1 || channels > 4) return fail(error_with_message("ENCODE_FAILED", "unexpected channel count"));
  // The pixel count comes from the samples, not from width and height, so the caller must pass
  // sides that match them.
  const size_t pixels = samples.size() / channels;
  const size_t colors = channels < 3 ? 1 : 3;
  const bool has_alpha = channels == 2 || channels == 4;
  Bytes color(pixels * colors);
  Bytes alpha(has_alpha ? pixels : 0);
  bool opaque = true;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* pixel = samples.data() + i * channels;
    for (size_t c = 0; c < colors; ++c) color[i * colors + c] = pixel[c];
    if (has_alpha) {
      // Alpha is the last channel. With four channels the pixel 10, 20, 30, 128 puts 10, 20, 30
      // into color and 128 into alpha; with two channels the first is the grey value.
      alpha[i] = pixel[channels - 1];
      opaque = opaque && alpha[i] == 255;
    }
  }
  PreparedImage image;
  image.width = width;
  image.height = height;
  auto stream = image_xobject_dict(width, height, colors == 1 ? "DeviceGray" : "DeviceRGB", std::move(color));
  if (!stream) return fail(std::move(stream.error()));
  image.image = std::move(*stream);
  // An alpha channel that is 255 throughout changes nothing on the page, so no mask is stored.
  if (has_alpha && !opaque) {
    auto mask = image_xobject_dict(width, height, "DeviceGray", std::move(alpha));
    if (!mask) return fail(std::move(mask.error()));
    image.soft_mask = std::move(*mask);
  }
  return image;
}

Result<PreparedImage> prepare_image_bytes(std::vector<uint8_t> file) {
  // The content decides, not the extension: a PNG named ".jpg" fails this test and is decoded as
  // PNG below.
  if (file.size() >= 6 && file[0] == 0xFF && file[1] == 0xD8) return prepare_jpeg(std::move(file));
  if (is_png(file)) return prepare_decoded(decode_png(file, UINT64_MAX, kMaxImageToPdfDecodedBytes));
  if (is_webp(file)) return prepare_decoded(decode_webp(file, UINT64_MAX, kMaxImageToPdfDecodedBytes));
  return fail(command_error("UNSUPPORTED_IMAGE"));
}

Result<PreparedImage> prepare_image_file(const std::filesystem::path& path) {
  // The extension is tested before the file is read, so a file of another kind costs no reading.
  if (!admitted_extension(path)) return fail(command_error("UNSUPPORTED_IMAGE"));
  auto file = read_image_file(path, kMaxImageToPdfFileBytes);
  if (!file) return fail(std::move(file.error()));
  return prepare_image_bytes(std::move(*file));
}
