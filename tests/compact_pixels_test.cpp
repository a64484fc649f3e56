// Packing of page pixels for the render cache: every kind of run comes back
// exactly, images that do not pack are refused, damaged input is caught, and
// a page packed in parts on several threads unpacks to the same pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/render/compact_pixels.h"
#include "pdf/render/parallel_pack.h"

namespace {

using Pixels = std::vector<uint8_t>;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;  // A, B, G, R from the top byte

uint32_t gray(uint8_t level) { return 0xFF000000u | level * 0x010101u; }

Pixels pixels_of(const std::vector<uint32_t>& words) {
  Pixels bytes;
  for (uint32_t word : words) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
  }
  return bytes;
}

std::vector<uint32_t> repeated(uint32_t word, size_t count) { return std::vector<uint32_t>(count, word); }

std::vector<uint32_t> joined(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

TEST(CompactPixels, EveryKindOfRunComesBackExactly) {
  struct Case {
    std::string name;
    std::vector<uint32_t> words;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"one white pixel", {kWhite}},
      {"a page of white, longer than one count byte holds", repeated(kWhite, 100'000)},
      {"text: gray strokes with short white gaps", joined({repeated(kWhite, 40), {gray(10), kWhite, gray(200)},
                                                           repeated(kWhite, 3), {kBlack, gray(128)},
                                                           repeated(kWhite, 50)})},
      {"colour fill and colour detail", joined({repeated(0xFF3366CC, 700), {0xFF010203, 0x80FFFFFF, 0x00000000},
                                                 repeated(0xFF3366CC, 2), {gray(7)}})},
      {"transparent and half-transparent pixels", {0x00000000, 0x00000000, 0x00000000, 0x7FFFFFFF, 0x7F808080}},
      {"a pixel that is gray but not opaque next to white", {0xFEFFFFFF, kWhite, 0xFE101010}},
  };
  for (const auto& c : cases) {
    const Pixels pixels = pixels_of(c.words);
    Pixels out(pixels.size() + 64);
    const auto length = pack_pixels(pixels, out);
    ASSERT_TRUE(length) << c.name;
    Pixels back(pixels.size(), 0x5A);
    EXPECT_TRUE(unpack_pixels(std::span(out).first(*length), back)) << c.name;
    EXPECT_EQ(back, pixels) << c.name;
  }
}

TEST(CompactPixels, TextPacksSmallAndNoiseIsRefused) {
  // A white page with gray text strokes packs to a tenth or less (gray
  // pixels go in blocks of eight, white ones inside a block included).
  std::vector<uint32_t> page = repeated(kWhite, 200'000);
  for (size_t i = 1000; i < page.size(); i += 37) page[i] = gray(static_cast<uint8_t>(i));
  const Pixels text = pixels_of(page);
  Pixels out(text.size() / 3);
  const auto length = pack_pixels(text, out);
  ASSERT_TRUE(length);
  EXPECT_LT(*length, text.size() / 10);

  // Colour noise does not fit in a third of its size.
  std::vector<uint32_t> noise(50'000);
  uint32_t state = 12345;
  for (auto& word : noise) word = state = state * 1103515245u + 12345u;
  const Pixels photo = pixels_of(noise);
  Pixels small(photo.size() / 3);
  EXPECT_FALSE(pack_pixels(photo, small));
}

TEST(CompactPixels, DamagedOrMismatchedInputIsRefused) {
  const Pixels pixels = pixels_of(joined({repeated(kWhite, 100), {gray(3), gray(4), 0xFF112233}}));
  Pixels out(pixels.size() + 64);
  const size_t length = *pack_pixels(pixels, out);
  const std::span<const uint8_t> packed(out.data(), length);

  Pixels too_small(pixels.size() - 4);
  EXPECT_FALSE(unpack_pixels(packed, too_small));
  Pixels too_large(pixels.size() + 4);
  EXPECT_FALSE(unpack_pixels(packed, too_large));
  Pixels right(pixels.size());
  EXPECT_FALSE(unpack_pixels(packed.first(length - 1), right));  // cut inside a run
  const uint8_t endless[] = {0xE0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(unpack_pixels(endless, right));  // a count that never ends
}

TEST(ParallelPacker, PagesPackedInPartsUnpackExactly) {
  constexpr size_t kPage = 400'000;  // 1.6 MB of pixels, above the split size
  uint32_t state = 99;
  auto noise = [&state] { return state = state * 1103515245u + 12345u; };
  std::vector<uint32_t> text = repeated(kWhite, kPage);
  for (size_t i = 17; i < text.size(); i += 29) text[i] = gray(static_cast<uint8_t>(i));
  // Noise in the first part only: the whole page fits in a third of its
  // size, that part alone does not fit its share.
  std::vector<uint32_t> top_photo = repeated(kWhite, kPage);
  for (size_t i = 0; i < kPage / 5; ++i) top_photo[i] = noise();
  std::vector<uint32_t> photo(kPage);
  for (auto& word : photo) word = noise();
  std::vector<uint32_t> small = repeated(kWhite, 1000);
  small[500] = kBlack;

  struct Case {
    const char* name;
    const std::vector<uint32_t>& words;
    bool fits;
  } cases[] = {{"text", text, true}, {"photo at the top", top_photo, true}, {"photo", photo, false},
               {"a page below the split size", small, true}};
  for (unsigned helpers : {0u, 1u, 3u}) {
    ParallelPacker packer(helpers);
    for (int round = 0; round < 2; ++round) {  // helpers serve more than one page
      for (const Case& c : cases) {
        const Pixels pixels = pixels_of(c.words);
        Pixels out(pixels.size() / 3);
        const auto length = packer.pack(pixels, out);
        ASSERT_EQ(length.has_value(), c.fits) << c.name << " with " << helpers;
        if (!length) continue;
        Pixels back(pixels.size(), 0x5A);
        EXPECT_TRUE(unpack_pixels(std::span(out).first(*length), back)) << c.name << " with " << helpers;
        EXPECT_EQ(back, pixels) << c.name << " with " << helpers;
      }
    }
  }
}
