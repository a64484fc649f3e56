// libjpeg reports errors through error_exit, which must not return: it jumps
// back to the setjmp in compress(), whose frame keeps no object with a
// destructor. The output buffer belongs to libjpeg until it is copied out.

#include "pdf/convert/images/jpeg_encode.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct ErrorManager {
  // Must stay first: on_error casts libjpeg's pointer to this member back to the whole struct.
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->text);
  std::longjmp(errors->jump, 1);
}

// Replaces libjpeg's default handler, which would print warnings to stderr.
void on_message(j_common_ptr, int) {}

struct Output {
  unsigned char* data = nullptr;
  unsigned long size = 0;
};

bool compress(jpeg_compress_struct* cinfo, ErrorManager* errors, Output* out, uint32_t width,
              uint32_t height, const uint8_t* pixels, uint16_t dpi, int quality) {
  // A longjmp from on_error lands here with 1. The structs behind the pointers live in the
  // caller's frame, so the error text survives the jump.
  if (setjmp(errors->jump)) return false;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, &out->data, &out->size);
  cinfo->image_width = width;
  cinfo->image_height = height;
  cinfo->input_components = 4;
  cinfo->in_color_space = JCS_EXT_RGBX;  // the fourth byte is skipped
  // Needs the input colour space set above, and overwrites quality, density and sampling, so those
  // come after it.
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  cinfo->write_JFIF_header = TRUE;
  cinfo->density_unit = 1;  // dots per inch
  cinfo->X_density = dpi;
  cinfo->Y_density = dpi;
  // Luma's factor against chroma's 1: at quality 85 a 1000 x 800 image keeps 500 x 400 chroma
  // samples.
  const int sampling = quality < 90 ? 2 : 1;
  cinfo->comp_info[0].h_samp_factor = sampling;
  cinfo->comp_info[0].v_samp_factor = sampling;
  cinfo->comp_info[1].h_samp_factor = cinfo->comp_info[1].v_samp_factor = 1;
  cinfo->comp_info[2].h_samp_factor = cinfo->comp_info[2].v_samp_factor = 1;
  jpeg_start_compress(cinfo, TRUE);
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  // jpeg_write_scanlines advances next_scanline itself.
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + cinfo->next_scanline * row_bytes);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

Result<Bytes> encode_jpeg_rgba(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                               uint16_t dpi, int quality) {
  // compress reads rows by width and height alone, so a shorter buffer would be read past its end;
  // 100 x 50 needs exactly 20000 bytes.
  if (width == 0 || height == 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION ||
      pixels.size() != static_cast<size_t>(width) * height * 4) {
    return fail(error_with_message("ENCODE_FAILED", "pixel buffer does not match the image size"));
  }
  // Zeroed so that jpeg_destroy_compress finds no memory manager to release if creation fails
  // early.
  jpeg_compress_struct cinfo{};
  ErrorManager errors{};
  // Fills in every default handler, so the two replacements must follow it.
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = on_error;
  errors.base.emit_message = on_message;
  Output out;
  const bool written = compress(&cinfo, &errors, &out, width, height, pixels.data(), dpi, quality);
  // Releases libjpeg's own pools but not the output buffer, which can still be copied below.
  jpeg_destroy_compress(&cinfo);
  Result<Bytes> result = written ? Result<Bytes>(Bytes(out.data, out.data + out.size))
                                 : fail(error_with_message("ENCODE_FAILED", errors.text));
  std::free(out.data);
  return result;
}
