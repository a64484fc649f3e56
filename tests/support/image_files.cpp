/*
 * Makes image files in memory, by two routes. encode_test_png and encode_standard_jpeg drive
 * libpng and libjpeg, and the one-colour and RGB helpers only prepare their input.
 * png_claiming_size and jpeg_frame_only write the bytes by hand, so a header can state a size that
 * the data does not hold.
 */
#include "support/image_files.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>
#include <stdexcept>

namespace {

// libpng hands back the pointer given to png_set_write_fn, here the output string.
void append_to_string(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Gray and palette images take the default of one channel; RGBA at 16 bits gives 4 * 16 = 64.
int bits_per_pixel(const PngRecipe& recipe) {
  int channels = 1;
  switch (recipe.color_type) {
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default: break;
  }
  return channels * recipe.bit_depth;
}

void put_u32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The length counts data alone, while the checksum covers type and data, so an empty IEND has
// length 0 but still a CRC over its four letters.
void put_chunk(std::string& out, const std::string& type, const std::string& data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  put_u32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

}  // namespace

std::string encode_test_png(const PngRecipe& recipe) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler given, libpng reports an error by jumping back to this point, where its
  // structs are freed before the throw.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the test image");
  }
  png_set_write_fn(png, &out, append_to_string, nullptr);
  png_set_IHDR(png, info, recipe.width, recipe.height, recipe.bit_depth, recipe.color_type,
               recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // Three bytes make one entry and an incomplete rest is dropped, so 7 bytes give two entries.
  for (size_t i = 0; i + 2 < recipe.palette.size(); i += 3) {
    palette.push_back({recipe.palette[i], recipe.palette[i + 1], recipe.palette[i + 2]});
  }
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!recipe.palette_alpha.empty()) {
    png_set_tRNS(png, info, recipe.palette_alpha.data(), static_cast<int>(recipe.palette_alpha.size()), nullptr);
  }
  png_write_info(png, info);
  // Rows are padded to whole bytes: 5 pixels of 1 bit take (5 + 7) / 8 = 1 byte. samples must hold
  // height rows of this size, as the row pointers below point straight into it.
  const size_t row_bytes = (static_cast<size_t>(recipe.width) * bits_per_pixel(recipe) + 7) / 8;
  std::vector<png_bytep> rows(recipe.height);
  for (uint32_t y = 0; y < recipe.height; ++y) rows[y] = const_cast<png_bytep>(recipe.samples.data() + y * row_bytes);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string encode_rgb_png(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
  PngRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.color_type = PNG_COLOR_TYPE_RGB;
  recipe.samples = rgb;
  return encode_test_png(recipe);
}

std::string png_claiming_size(uint32_t width, uint32_t height) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_u32(header, width);
  put_u32(header, height);
  // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace methods 0. The
  // explicit length keeps the zero bytes, at which a C string would end.
  header += std::string("\x08\x06\x00\x00\x00", 5);
  put_chunk(out, "IHDR", header);
  const std::string zeros(64, '\0');
  std::string data(compressBound(zeros.size()), '\0');
  // compress reads the room available from size and stores the bytes used there, hence the resize
  // afterwards.
  uLongf size = data.size();
  compress(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(zeros.data()), zeros.size());
  data.resize(size);
  put_chunk(out, "IDAT", data);
  put_chunk(out, "IEND", "");
  return out;
}

std::string encode_standard_jpeg(const std::vector<uint8_t>& samples, uint32_t width, uint32_t height, int components,
                                 int quality, bool adobe_marker) {
  const J_COLOR_SPACE space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_compress_struct compress{};
  jpeg_error_mgr errors{};
  compress.err = jpeg_std_error(&errors);
  jpeg_create_compress(&compress);
  // A null buffer makes libjpeg allocate the output with malloc, so it is freed below once out
  // holds a copy.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&compress, &buffer, &size);
  compress.image_width = width;
  compress.image_height = height;
  compress.input_components = components;
  compress.in_color_space = space;
  jpeg_set_defaults(&compress);
  jpeg_set_quality(&compress, quality, TRUE);
  // Must follow jpeg_set_defaults, which sets this flag itself from the colour space and would
  // overwrite the choice.
  compress.write_Adobe_marker = adobe_marker && components == 4 ? TRUE : FALSE;
  jpeg_start_compress(&compress, TRUE);
  const size_t row_bytes = size_t{width} * static_cast<size_t>(components);
  // jpeg_write_scanlines advances next_scanline, which both selects the row and ends the loop.
  while (compress.next_scanline < height) {
    JSAMPROW rows[1] = {const_cast<JSAMPROW>(samples.data() + compress.next_scanline * row_bytes)};
    jpeg_write_scanlines(&compress, rows, 1);
  }
  jpeg_finish_compress(&compress);
  jpeg_destroy_compress(&compress);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

namespace {

// A JPEG (quality 95) whose every pixel holds the given samples.
std::string encode_plain_jpeg(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixel,
                              bool adobe_marker = true) {
  std::vector<uint8_t> samples;
  samples.reserve(size_t{width} * height * pixel.size());
  // The pixel's length also becomes the component count below, so three values mean RGB and four
  // mean CMYK.
  for (size_t n = 0; n < size_t{width} * height; ++n) samples.insert(samples.end(), pixel.begin(), pixel.end());
  return encode_standard_jpeg(samples, width, height, static_cast<int>(pixel.size()), 95, adobe_marker);
}

}  // namespace

std::string encode_test_jpeg(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue) {
  return encode_plain_jpeg(width, height, {red, green, blue});
}

std::string encode_cmyk_jpeg(uint32_t width, uint32_t height, uint8_t c, uint8_t m, uint8_t y, uint8_t k,
                             bool adobe_marker) {
  return encode_plain_jpeg(width, height, {c, m, y, k}, adobe_marker);
}

std::string jpeg_frame_only(uint8_t marker, uint16_t width, uint16_t height, uint8_t components) {
  std::string out("\xFF\xD8", 2);
  // APP0 "JFIF", then a Huffman-table segment whose body holds C0-like bytes
  // that must be skipped, not read as a frame.
  out += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
  out += std::string("\xFF\xC4\x00\x06\xFF\xC0\x00\x01", 8);
  out.push_back('\xFF');
  out.push_back(static_cast<char>(marker));
  // The segment length 0x11 is 17: two length bytes, the precision (8), four for height and width,
  // the count, and nine for three component entries. Height comes before width.
  out += std::string("\x00\x11\x08", 3);
  out.push_back(static_cast<char>(height >> 8));
  out.push_back(static_cast<char>(height & 0xFF));
  out.push_back(static_cast<char>(width >> 8));
  out.push_back(static_cast<char>(width & 0xFF));
  out.push_back(static_cast<char>(components));
  out += std::string(9, '\x11');
  out += std::string("\xFF\xD9", 2);
  return out;
}
