// libjpeg reports errors through error_exit, which must not return: it jumps
// back to the setjmp of the function that started the work, whose frame
// keeps no object with a destructor. The encoder's output buffer belongs to
// libjpeg until it is copied out.

#include "pdf/images/jpeg_codec.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

namespace {

constexpr uint64_t kMaxDecodedSide = 65'536;

// base must stay the first member: libjpeg knows just the address of base, and on_error casts it
// back to the whole struct.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

// Formats the message before jumping, while cinfo still holds the error's code and parameters.
// jump must have been set by a function that is still running.
[[noreturn]] void on_error(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->text);
  std::longjmp(errors->jump, 1);
}

// Drops warnings and trace messages. Damage that libjpeg can work around therefore does not stop a
// decode.
void on_message(j_common_ptr, int) {}

void install_errors(jpeg_error_mgr* base) {
  // Must come first: it fills in every handler, including the format_message that on_error calls,
  // and would overwrite the two set below.
  jpeg_std_error(base);
  base->error_exit = on_error;
  base->emit_message = on_message;
}

// Reads the header and checks the frame; then decodes into out, sized from
// the header.
enum class DecodeStep { ok, failed, wrong_size };

// The caller owns cinfo, errors and out, so they are still valid after a jump and the caller can
// release them.
DecodeStep decompress(jpeg_decompress_struct* cinfo, ErrorManager* errors, const uint8_t* data, size_t size,
                      uint64_t width, uint64_t height, bool gray, Bytes* out) {
  // Set before the create call, since that can already raise an error.
  if (setjmp(errors->jump)) return DecodeStep::failed;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return DecodeStep::failed;
  // Compared before decompression starts, so a header that claims another size costs no picture
  // memory.
  if (cinfo->image_width != width || cinfo->image_height != height || width > kMaxDecodedSide ||
      height > kMaxDecodedSide) {
    return DecodeStep::wrong_size;
  }
  // Must stand between reading the header, which sets a default, and the start, which fixes the
  // conversion. A conversion libjpeg lacks ends in on_error.
  cinfo->out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(cinfo);
  const size_t row_bytes = static_cast<size_t>(cinfo->output_width) * cinfo->output_components;
  const size_t expected = static_cast<size_t>(width) * height * (gray ? 1 : 3);
  // Confirms that the rows fill out exactly, as the loop below writes through raw pointers. 100 x
  // 50 in RGB is 300 x 50 = 15,000 bytes.
  if (cinfo->output_width != width || cinfo->output_height != height ||
      row_bytes * cinfo->output_height != expected) {
    return DecodeStep::wrong_size;
  }
  out->resize(expected);
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = out->data() + static_cast<size_t>(cinfo->output_scanline) * row_bytes;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return DecodeStep::ok;
}

size_t bytes_per_pixel(JpegInput input) {
  switch (input) {
    case JpegInput::gray: return 1;
    case JpegInput::rgb: return 3;
    case JpegInput::rgbx: return 4;
  }
  return 0;
}

J_COLOR_SPACE input_color_space(JpegInput input) {
  switch (input) {
    case JpegInput::gray: return JCS_GRAYSCALE;
    case JpegInput::rgb: return JCS_RGB;
    case JpegInput::rgbx: return JCS_EXT_RGBX;  // the fourth byte is skipped
  }
  return JCS_UNKNOWN;
}

// Filled in by libjpeg, which allocates the buffer because data starts as null. It lives in
// encode_jpeg so that the buffer can be freed after a jump too.
struct Output {
  unsigned char* data = nullptr;
  unsigned long size = 0;
};

bool compress(jpeg_compress_struct* cinfo, ErrorManager* errors, Output* out, const uint8_t* pixels,
              uint32_t width, uint32_t height, JpegInput input, const JpegSettings* settings) {
  if (setjmp(errors->jump)) return false;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, &out->data, &out->size);
  cinfo->image_width = width;
  cinfo->image_height = height;
  cinfo->input_components = static_cast<int>(bytes_per_pixel(input));
  cinfo->in_color_space = input_color_space(input);
  // Needs in_color_space set above, and resets quality, density, coding and sampling, so the
  // settings must follow it.
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, std::clamp(settings->quality, 1, 100), TRUE);
  if (settings->dots_per_inch) {
    cinfo->write_JFIF_header = TRUE;
    cinfo->density_unit = 1;  // dots per inch
    cinfo->X_density = *settings->dots_per_inch;
    cinfo->Y_density = *settings->dots_per_inch;
  }
  cinfo->optimize_coding = settings->fitted_huffman_tables ? TRUE : FALSE;
  // Below quality 90 the first component (brightness) gets factors of 2 x 2 against 1 x 1 for the
  // colour components, which are thus stored at half the width and height. From 90 on all have
  // full resolution. Gray has no colour to reduce.
  if (input != JpegInput::gray) {
    const int sampling = settings->quality < 90 ? 2 : 1;
    cinfo->comp_info[0].h_samp_factor = sampling;
    cinfo->comp_info[0].v_samp_factor = sampling;
  }
  jpeg_start_compress(cinfo, TRUE);
  const size_t row_bytes = static_cast<size_t>(width) * bytes_per_pixel(input);
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<size_t>(cinfo->next_scanline) * row_bytes);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

Result<Bytes> encode_jpeg(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, JpegInput input,
                          const JpegSettings& settings) {
  // The buffer must match exactly, without row padding: 10 x 10 pixels of rgbx take 400 bytes.
  // compress reads by pointer and relies on this.
  if (width == 0 || height == 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION ||
      pixels.size() != static_cast<size_t>(width) * height * bytes_per_pixel(input)) {
    return fail(error_with_message("ENCODE_FAILED", "pixel buffer does not match the image size"));
  }
  // Zeroed, so the destroy call finds a null memory manager and does nothing if creation failed
  // early.
  jpeg_compress_struct cinfo{};
  ErrorManager errors{};
  install_errors(&errors.base);
  cinfo.err = &errors.base;
  Output out;
  const bool written = compress(&cinfo, &errors, &out, pixels.data(), width, height, input, &settings);
  jpeg_destroy_compress(&cinfo);
  // The bytes are copied before the buffer is freed below. On failure errors.text holds the
  // message on_error wrote.
  Result<Bytes> result = written ? Result<Bytes>(Bytes(out.data, out.data + out.size))
                                 : fail(error_with_message("ENCODE_FAILED", errors.text));
  std::free(out.data);
  return result;
}

std::optional<Bytes> decode_jpeg_samples(std::span<const uint8_t> data, uint64_t width, uint64_t height,
                                         bool gray) {
  if (data.empty()) return std::nullopt;
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  install_errors(&errors.base);
  cinfo.err = &errors.base;
  Bytes out;
  const DecodeStep step = decompress(&cinfo, &errors, data.data(), data.size(), width, height, gray, &out);
  // Runs for each outcome, as a wrong size or an error leaves the decoder's memory allocated.
  jpeg_destroy_decompress(&cinfo);
  if (step != DecodeStep::ok) return std::nullopt;
  return out;
}
