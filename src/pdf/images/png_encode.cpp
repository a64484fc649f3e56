/*
 * Encodes RGBA pixels as a PNG file in memory through libpng. encode_png_rgba checks the sizes,
 * owns the PngSink and lends it to write_png, which drives libpng; the callbacks append the file's
 * bytes to the sink or leave the error text there. A libpng error jumps back into write_png, which
 * frees libpng's structures and returns false, and the sink's text then becomes the message of
 * "ENCODE_FAILED".
 */
#include "pdf/images/png_encode.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <string>
#include <zlib.h>

namespace {

// Everything libpng's callbacks reach. libpng reports errors by jumping out
// of the call, so the encoding function below keeps no object with a
// destructor on its own frame; the output lives here.
struct PngSink {
  Bytes out;
  std::string error;
};

void on_write(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  // A C++ exception must not unwind through libpng's C frames, so a failed insert is reported as a
  // libpng error instead.
  try {
    sink->out.insert(sink->out.end(), data, data + length);
  } catch (...) {
    png_error(png, "out of memory");
  }
}

void on_flush(png_structp) {}

// libpng requires that its error handler does not return; the jump lands at the setjmp in
// write_png, which then yields 1.
[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  // Copying the message can itself run out of memory; the text then stays empty and the jump still
  // happens.
  try {
    sink->error = message ? message : "PNG encoding failed";
  } catch (...) {
  }
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Returns false with sink->error set when libpng failed.
bool write_png(PngSink* sink, uint32_t width, uint32_t height, const uint8_t* pixels,
               std::optional<uint32_t> dots_per_inch, PngFilters filters) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, on_error, on_warning);
  if (!png) {
    sink->error = "PNG encoder could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    sink->error = "PNG encoder could not start";
    return false;
  }
  // Yields 0 when first reached and 1 after on_error's jump. It stands before the calls that
  // write, and png and info are not changed after it, so both still hold valid pointers for the
  // cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, on_write, on_flush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (dots_per_inch) {
    const uint32_t density = pixels_per_metre(*dots_per_inch);
    png_set_pHYs(png, info, density, density, PNG_RESOLUTION_METER);
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters == PngFilters::up ? PNG_FILTER_UP : PNG_ALL_FILTERS);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_write_info(png, info);
  // Widened before multiplying, so neither the row length nor the row offset below is computed in
  // 32 bits.
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  for (uint32_t row = 0; row < height; ++row) {
    png_write_row(png, const_cast<png_bytep>(pixels + row * row_bytes));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

uint32_t pixels_per_metre(uint32_t dots_per_inch) {
  // An inch is 0.0254 metres: 72 dpi gives 2834.6, rounded to 2835.
  const double density = std::round(static_cast<double>(dots_per_inch) / 0.0254);
  // Converting a double beyond the range of uint32_t is undefined, so values from about 109
  // million dpi upwards are capped first.
  return density >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(density);
}

Result<SharedBytes> encode_png_rgba(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                                    std::optional<uint32_t> dots_per_inch, PngFilters filters) {
  if (width == 0 || height == 0) {
    return fail(error_with_message("ENCODE_FAILED", "the image has no pixels"));
  }
  if (pixels.size() != static_cast<size_t>(width) * height * 4) {
    return fail(error_with_message("ENCODE_FAILED", "pixel buffer does not match the image size"));
  }
  PngSink sink;
  // Only a first guess to save regrowth, not a limit: 1000 x 1000 pixels are 4,000,000 bytes and
  // reserve 1,001,024.
  sink.out.reserve(pixels.size() / 4 + 1024);
  if (!write_png(&sink, width, height, pixels.data(), dots_per_inch, filters)) {
    return fail(error_with_message("ENCODE_FAILED", std::move(sink.error)));
  }
  return SharedBytes(std::make_shared<ByteBuffer>(ByteBuffer::copy_of(sink.out)));
}
