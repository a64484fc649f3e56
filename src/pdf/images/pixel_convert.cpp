/*
 * Converts runs of 8-bit pixels to R, G, B, A at the end of a caller's vector. Each conversion
 * counts the whole input pixels, has the vector grown once by four bytes for each, and fills the
 * new space through a raw pointer. The input must not be a view of that same vector, because
 * growing it may move its storage.
 */
#include "pdf/images/pixel_convert.h"

namespace {

// Grows rgba by pixels x 4 bytes and gives where the new pixels go.
uint8_t* append_pixels(std::vector<uint8_t>& rgba, size_t pixels) {
  // Taken before the resize, so that pixels already there stay in front. The pointer returned
  // holds only until the vector next reallocates.
  const size_t start = rgba.size();
  rgba.resize(start + pixels * 4);
  return rgba.data() + start;
}

}  // namespace

void gray_to_rgba(std::span<const uint8_t> gray, std::vector<uint8_t>& rgba) {
  uint8_t* out = append_pixels(rgba, gray.size());
  for (uint8_t value : gray) {
    out[0] = out[1] = out[2] = value;
    out[3] = 255;
    out += 4;
  }
}

void rgb_to_rgba(std::span<const uint8_t> rgb, std::vector<uint8_t>& rgba) {
  // The division drops a partial pixel: 10 bytes give 3 pixels, so 12 bytes are appended.
  const size_t pixels = rgb.size() / 3;
  uint8_t* out = append_pixels(rgba, pixels);
  for (size_t i = 0; i < pixels; ++i, out += 4) {
    out[0] = rgb[3 * i];
    out[1] = rgb[3 * i + 1];
    out[2] = rgb[3 * i + 2];
    out[3] = 255;
  }
}

void gray_alpha_to_rgba(std::span<const uint8_t> gray_alpha, std::vector<uint8_t>& rgba) {
  const size_t pixels = gray_alpha.size() / 2;
  uint8_t* out = append_pixels(rgba, pixels);
  for (size_t i = 0; i < pixels; ++i, out += 4) {
    out[0] = out[1] = out[2] = gray_alpha[2 * i];
    out[3] = gray_alpha[2 * i + 1];
  }
}

void bgr_to_rgba(std::span<const uint8_t> bgr, std::vector<uint8_t>& rgba) {
  const size_t pixels = bgr.size() / 3;
  uint8_t* out = append_pixels(rgba, pixels);
  for (size_t i = 0; i < pixels; ++i, out += 4) {
    out[0] = bgr[3 * i + 2];
    out[1] = bgr[3 * i + 1];
    out[2] = bgr[3 * i];
    out[3] = 255;
  }
}

void bgrx_to_rgba(std::span<const uint8_t> bgrx, std::vector<uint8_t>& rgba) {
  const size_t pixels = bgrx.size() / 4;
  uint8_t* out = append_pixels(rgba, pixels);
  for (size_t i = 0; i < pixels; ++i, out += 4) {
    out[0] = bgrx[4 * i + 2];
    out[1] = bgrx[4 * i + 1];
    out[2] = bgrx[4 * i];
    // The fourth input byte is skipped, whatever it holds, and the pixel becomes opaque.
    out[3] = 255;
  }
}

void bgra_to_rgba(std::span<const uint8_t> bgra, std::vector<uint8_t>& rgba) {
  const size_t pixels = bgra.size() / 4;
  uint8_t* out = append_pixels(rgba, pixels);
  for (size_t i = 0; i < pixels; ++i, out += 4) {
    out[0] = bgra[4 * i + 2];
    out[1] = bgra[4 * i + 1];
    out[2] = bgra[4 * i];
    out[3] = bgra[4 * i + 3];
  }
}
