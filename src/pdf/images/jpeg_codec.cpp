// libjpeg reports errors through error_exit, which must not return: it jumps
// back to the setjmp of the function that started the work, whose frame
// keeps no object with a destructor.

#include "pdf/images/jpeg_codec.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

namespace {

constexpr uint64_t kMaxDecodedSide = 65'536;
constexpr uint32_t kMaxEncodedSide = 65'535;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(errors->jump, 1);
}

void on_message(j_common_ptr, int) {}

void install_errors(jpeg_error_mgr* base) {
  jpeg_std_error(base);
  base->error_exit = on_error;
  base->emit_message = on_message;
}

// Reads the header and checks the frame; then decodes into out, which the
// caller sized by the header through ensure_size.
enum class DecodeStep { ok, failed, wrong_size };

DecodeStep decompress(jpeg_decompress_struct* cinfo, ErrorManager* errors, const uint8_t* data, size_t size,
                      uint64_t width, uint64_t height, bool gray, Bytes* out) {
  if (setjmp(errors->jump)) return DecodeStep::failed;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return DecodeStep::failed;
  if (cinfo->image_width != width || cinfo->image_height != height || width > kMaxDecodedSide ||
      height > kMaxDecodedSide) {
    return DecodeStep::wrong_size;
  }
  cinfo->out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(cinfo);
  const size_t row_bytes = static_cast<size_t>(cinfo->output_width) * cinfo->output_components;
  const size_t expected = static_cast<size_t>(width) * height * (gray ? 1 : 3);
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

struct Output {
  unsigned char* data = nullptr;
  unsigned long size = 0;
};

bool compress(jpeg_compress_struct* cinfo, ErrorManager* errors, Output* out, const uint8_t* samples,
              uint32_t width, uint32_t height, uint8_t components, uint8_t quality) {
  if (setjmp(errors->jump)) return false;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, &out->data, &out->size);
  cinfo->image_width = width;
  cinfo->image_height = height;
  cinfo->input_components = components;
  cinfo->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, std::clamp<int>(quality, 1, 100), TRUE);
  // Huffman tables fitted to this image (a second pass over the
  // coefficients): still baseline, the same pixels, a few per cent shorter.
  cinfo->optimize_coding = TRUE;
  if (components == 3) {
    const int sampling = quality < 90 ? 2 : 1;
    cinfo->comp_info[0].h_samp_factor = sampling;
    cinfo->comp_info[0].v_samp_factor = sampling;
  }
  jpeg_start_compress(cinfo, TRUE);
  const size_t row_bytes = static_cast<size_t>(width) * components;
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples + static_cast<size_t>(cinfo->next_scanline) * row_bytes);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

std::optional<Bytes> decode_jpeg_samples(std::span<const uint8_t> data, uint64_t width, uint64_t height,
                                         bool gray) {
  if (data.empty()) return std::nullopt;
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  install_errors(&errors.base);
  cinfo.err = &errors.base;
  Bytes out;
  const DecodeStep step = decompress(&cinfo, &errors, data.data(), data.size(), width, height, gray, &out);
  jpeg_destroy_decompress(&cinfo);
  if (step != DecodeStep::ok) return std::nullopt;
  return out;
}

std::optional<Bytes> encode_jpeg_samples(std::span<const uint8_t> samples, uint32_t width, uint32_t height,
                                         uint8_t components, uint8_t quality) {
  if (width == 0 || height == 0 || width > kMaxEncodedSide || height > kMaxEncodedSide ||
      width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION || (components != 1 && components != 3) ||
      samples.size() < static_cast<size_t>(width) * height * components) {
    return std::nullopt;
  }
  jpeg_compress_struct cinfo{};
  ErrorManager errors{};
  install_errors(&errors.base);
  cinfo.err = &errors.base;
  Output out;
  const bool written = compress(&cinfo, &errors, &out, samples.data(), width, height, components, quality);
  jpeg_destroy_compress(&cinfo);
  std::optional<Bytes> result;
  if (written) result = Bytes(out.data, out.data + out.size);
  std::free(out.data);
  return result;
}
