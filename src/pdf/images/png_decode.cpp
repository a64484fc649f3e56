// PNG decoding with libpng. libpng reports errors by longjmp, so every step
// that may fail runs in a small function holding setjmp whose own locals are
// trivial; the buffers live in the caller and are allocated between steps.

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "pdf/images/decoded_pixels.h"

namespace {

// The input and the reading position, together with the last error text. libpng holds one pointer
// to it for both reading and errors, so it must outlive the PngReader.
struct PngSource {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t offset = 0;
  char error[256] = {};
};

PngSource& source_of(png_structp png) { return *static_cast<PngSource*>(png_get_io_ptr(png)); }

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  PngSource& source = source_of(png);
  // offset never passes size, so the subtraction cannot wrap. png_error does not return, which
  // keeps the copy below inside the data.
  if (length > source.size - source.offset) png_error(png, "unexpected end of file");
  std::memcpy(out, source.data + source.offset, length);
  source.offset += length;
}

// libpng requires that an error handler does not return. The text is kept in the source, cut to
// 255 characters, before the jump to the setjmp set last makes the running step return false.
void record_error(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->error, sizeof source->error, "%s", message ? message : "PNG decoding failed");
  png_longjmp(png, 1);
}

// Warnings do not stop the decoding, and without this handler libpng would print them to stderr.
void ignore_warning(png_structp, png_const_charp) {}

// Reads the chunks before the picture.
bool read_header(png_structp png, png_infop info) {
  // setjmp gives 0 when first called and a nonzero value when an error jumps back. Each step sets
  // its own, since a jump into a function that has already returned is undefined.
  if (setjmp(png_jmpbuf(png))) return false;
  // The error pointer given at creation is the PngSource, which now also serves as the reading
  // pointer.
  png_set_read_fn(png, png_get_error_ptr(png), read_from_memory);
  // Width and height are limited by the pixel count instead.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(kPngDecoderMemoryLimit));
  png_read_info(png, info);
  return true;
}

// Asks for 8-bit samples without a palette: palette entries become RGB, gray below 8 bits is
// widened, a tRNS chunk becomes an alpha channel and 16-bit samples lose their low byte.
// png_read_update_info comes last, because only then do the getters describe the converted rows.
bool set_up_output(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

// Reads all rows, going over them several times for an interlaced picture, so rows must hold a
// valid pointer for every row of the image.
bool read_rows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

// Owns the two libpng structures and frees them on every way out. Either may be null after
// construction, so callers test both before use.
class PngReader {
 public:
  explicit PngReader(PngSource& source) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, record_error, ignore_warning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngReader() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

CommandError decoder_error(const PngSource& source) {
  return error_with_message("UNSUPPORTED_IMAGE", source.error[0] ? source.error : "PNG decoding failed");
}

}  // namespace

// The order matters: the header gives the size, which is checked against max_pixels before
// anything is allocated for the picture; the conversions then fix the row layout, and only after
// the byte limit holds are the samples allocated and read.
Result<DecodedPixels> decode_png(std::span<const uint8_t> file, uint64_t max_pixels, uint64_t max_bytes) {
  PngSource source;
  source.data = file.data();
  source.size = file.size();
  PngReader reader(source);
  if (!reader.png() || !reader.info()) {
    return fail(error_with_message("UNSUPPORTED_IMAGE", "the PNG decoder could not start"));
  }
  png_structp png = reader.png();
  png_infop info = reader.info();

  if (!read_header(png, info)) return fail(decoder_error(source));
  const uint32_t width = png_get_image_width(png, info);
  const uint32_t height = png_get_image_height(png, info);
  if (uint64_t{width} * height > max_pixels) return fail(command_error("IMAGE_TOO_LARGE"));

  if (!set_up_output(png, info)) return fail(decoder_error(source));
  const int channels = png_get_channels(png, info);
  const int color_type = png_get_color_type(png, info);
  // Checks that the conversions had their effect, since the size calculation below counts on one
  // byte a sample and 1 to 4 channels.
  if (png_get_bit_depth(png, info) != 8 || channels < 1 || channels > 4 ||
      (color_type & PNG_COLOR_MASK_PALETTE)) {
    return fail(error_with_message("UNSUPPORTED_IMAGE", "PNG colour model not supported"));
  }
  // A width of 100 with 3 channels gives 300 bytes a row. libpng must agree on that number, or its
  // writes would not match the row pointers.
  const uint64_t row_bytes = uint64_t{width} * static_cast<uint64_t>(channels);
  if (png_get_rowbytes(png, info) != row_bytes || row_bytes * height > SIZE_MAX ||
      row_bytes * height > max_bytes) {
    return fail(command_error("IMAGE_TOO_LARGE"));
  }

  DecodedPixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.channels = static_cast<uint8_t>(channels);
  pixels.samples.assign(static_cast<size_t>(row_bytes * height), 0);
  std::vector<png_bytep> rows(height);
  // Rows follow each other without gaps, so libpng writes straight into the result. Both vectors
  // live here and not in read_rows, where an error's jump would bypass their destructors.
  for (uint32_t y = 0; y < height; ++y) rows[y] = pixels.samples.data() + y * row_bytes;
  if (!read_rows(png, rows.data())) return fail(decoder_error(source));
  return pixels;
}

// Stops after the chunks before the picture, so no pixels are decoded and damage further on goes
// unnoticed. No pixel limit is applied here, and failures are reported as "IMAGE_INVALID", unlike
// in decode_png.
Result<ImageSize> read_png_size(std::span<const uint8_t> file) {
  PngSource source;
  source.data = file.data();
  source.size = file.size();
  PngReader reader(source);
  if (!reader.png() || !reader.info()) {
    return fail(error_with_message("IMAGE_INVALID", "the PNG decoder could not start"));
  }
  if (!read_header(reader.png(), reader.info())) {
    return fail(error_with_message("IMAGE_INVALID", source.error[0] ? source.error : "PNG decoding failed"));
  }
  return ImageSize{png_get_image_width(reader.png(), reader.info()), png_get_image_height(reader.png(), reader.info())};
}
