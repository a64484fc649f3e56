#include "pdf/render/compact_pixels.h"

#include <algorithm>
#include <cstring>

namespace {

// Each run starts with a header byte: the run's kind in the top two bits,
// then a flag for "more count bytes follow", then the low five bits of the
// pixel count; further count bits follow seven to a byte, lowest first.
enum Kind : uint8_t {
  kWhiteRun = 0,     // count white pixels, nothing follows
  kGrayPixels = 1,   // count opaque gray pixels, one byte each follows
  kColourPixels = 2, // count pixels, four bytes each follow
  kRepeatRun = 3,    // count copies of the one pixel whose four bytes follow
};

constexpr uint32_t kWhite = 0xFFFF'FFFFu;
// A white run this long inside gray pixels is cheaper as a run of its own.
constexpr size_t kWhiteBreak = 4;
// A colour repeated this often is cheaper as a repeat run.
constexpr size_t kRepeatRunMin = 3;

// Pixels in memory order R, G, B, A, read as one little-endian word.
uint32_t pixel_at(const uint8_t* pixels, size_t index) {
  uint32_t value;
  std::memcpy(&value, pixels + index * 4, 4);
  return value;
}

bool is_opaque_gray(uint32_t pixel) {
  return (pixel >> 24) == 0xFF && ((pixel ^ (pixel >> 8)) & 0xFFFF) == 0;
}

class Writer {
 public:
  explicit Writer(std::span<uint8_t> out) : out_(out) {}

  bool header(Kind kind, size_t count) {
    uint8_t first = static_cast<uint8_t>((kind << 6) | (count & 31));
    count >>= 5;
    if (count) first |= 32;
    if (!byte(first)) return false;
    while (count) {
      uint8_t next = count & 127;
      count >>= 7;
      if (count) next |= 128;
      if (!byte(next)) return false;
    }
    return true;
  }
  bool byte(uint8_t value) {
    if (length_ == out_.size()) return false;
    out_[length_++] = value;
    return true;
  }
  // Room for n bytes, written by the caller.
  uint8_t* reserve(size_t n) {
    if (out_.size() - length_ < n) return nullptr;
    uint8_t* at = out_.data() + length_;
    length_ += n;
    return at;
  }
  size_t length() const { return length_; }

 private:
  std::span<uint8_t> out_;
  size_t length_ = 0;
};

// The end of the white run starting at index (eight, then two pixels a
// step).
size_t white_run_end(const uint8_t* pixels, size_t index, size_t count) {
  while (index + 8 <= count) {
    uint64_t words[4];
    std::memcpy(words, pixels + index * 4, 32);
    if ((words[0] & words[1] & words[2] & words[3]) != ~uint64_t{0}) break;
    index += 8;
  }
  while (index + 2 <= count) {
    uint64_t pair;
    std::memcpy(&pair, pixels + index * 4, 8);
    if (pair != ~uint64_t{0}) break;
    index += 2;
  }
  while (index < count && pixel_at(pixels, index) == kWhite) ++index;
  return index;
}

size_t gray_run_end(const uint8_t* pixels, size_t index, size_t count) {
  while (index < count) {
    const uint32_t pixel = pixel_at(pixels, index);
    if (!is_opaque_gray(pixel)) break;
    if (pixel == kWhite) {
      const size_t white_end = std::min(count, white_run_end(pixels, index, std::min(count, index + kWhiteBreak)));
      if (white_end - index >= kWhiteBreak) break;
      index = white_end;
      continue;
    }
    ++index;
  }
  return index;
}

size_t repeat_run_end(const uint8_t* pixels, size_t index, size_t count) {
  const uint32_t pixel = pixel_at(pixels, index);
  size_t end = index + 1;
  while (end < count && pixel_at(pixels, end) == pixel) ++end;
  return end;
}

size_t colour_run_end(const uint8_t* pixels, size_t index, size_t count) {
  size_t end = index + 1;
  while (end < count) {
    const uint32_t pixel = pixel_at(pixels, end);
    if (is_opaque_gray(pixel)) break;
    if (end + kRepeatRunMin <= count && repeat_run_end(pixels, end, end + kRepeatRunMin) - end == kRepeatRunMin) {
      break;
    }
    ++end;
  }
  return end;
}

// Reads a run header; false at a damaged or truncated header.
bool read_header(std::span<const uint8_t> packed, size_t& at, Kind& kind, size_t& count) {
  if (at >= packed.size()) return false;
  const uint8_t first = packed[at++];
  kind = static_cast<Kind>(first >> 6);
  count = first & 31;
  unsigned shift = 5;
  bool more = (first & 32) != 0;
  while (more) {
    if (at >= packed.size() || shift > 56) return false;
    const uint8_t next = packed[at++];
    count |= static_cast<size_t>(next & 127) << shift;
    shift += 7;
    more = (next & 128) != 0;
  }
  return count > 0;
}

enum class Block { kWhite, kGray, kOther };

constexpr size_t kBlock = 8;

// Classifies the eight pixels from index without a branch per pixel.
Block classify(const uint8_t* pixels, size_t index) {
  uint32_t words[kBlock];
  std::memcpy(words, pixels + index * 4, sizeof(words));
  uint32_t all = ~0u;
  uint32_t not_gray = 0;
  for (uint32_t word : words) {
    all &= word;
    not_gray |= ((word ^ (word >> 8)) & 0xFFFF) | (~word & 0xFF00'0000u);
  }
  if (all == kWhite) return Block::kWhite;
  return not_gray == 0 ? Block::kGray : Block::kOther;
}

// The first byte of each of eight opaque gray pixels, eight pixels at a
// time.
void gray_bytes(const uint8_t* pixels, uint8_t* out) {
  uint64_t pairs[4];
  std::memcpy(pairs, pixels, sizeof(pairs));
  uint64_t packed = 0;
  for (int i = 0; i < 4; ++i) {
    packed |= (pairs[i] & 0xFF) << (16 * i);
    packed |= ((pairs[i] >> 32) & 0xFF) << (16 * i + 8);
  }
  std::memcpy(out, &packed, 8);
}

// Pixels one by one, for what the blocks leave over and for blocks that are
// neither white nor gray.
bool pack_each(const uint8_t* data, size_t index, size_t count, Writer& writer) {
  while (index < count) {
    const uint32_t pixel = pixel_at(data, index);
    if (pixel == kWhite) {
      const size_t end = white_run_end(data, index, count);
      if (!writer.header(kWhiteRun, end - index)) return false;
      index = end;
    } else if (is_opaque_gray(pixel)) {
      const size_t end = gray_run_end(data, index, count);
      if (!writer.header(kGrayPixels, end - index)) return false;
      uint8_t* bytes = writer.reserve(end - index);
      if (!bytes) return false;
      for (size_t i = index; i < end; ++i) *bytes++ = data[i * 4];
      index = end;
    } else if (const size_t end = repeat_run_end(data, index, count); end - index >= kRepeatRunMin) {
      if (!writer.header(kRepeatRun, end - index)) return false;
      uint8_t* bytes = writer.reserve(4);
      if (!bytes) return false;
      std::memcpy(bytes, data + index * 4, 4);
      index = end;
    } else {
      const size_t colour_end = colour_run_end(data, index, count);
      if (!writer.header(kColourPixels, colour_end - index)) return false;
      uint8_t* bytes = writer.reserve((colour_end - index) * 4);
      if (!bytes) return false;
      std::memcpy(bytes, data + index * 4, (colour_end - index) * 4);
      index = colour_end;
    }
  }
  return true;
}

// Whole blocks of eight pixels: runs of white blocks, runs of gray blocks
// (white pixels inside them cost a byte each), the rest pixel by pixel.
bool pack_blocks(const uint8_t* data, size_t blocks, Writer& writer) {
  size_t block = 0;
  while (block < blocks) {
    const Block kind = classify(data, block * kBlock);
    size_t end = block + 1;
    while (end < blocks && classify(data, end * kBlock) == kind) ++end;
    const size_t first = block * kBlock;
    const size_t last = end * kBlock;
    if (kind == Block::kWhite) {
      if (!writer.header(kWhiteRun, last - first)) return false;
    } else if (kind == Block::kGray) {
      if (!writer.header(kGrayPixels, last - first)) return false;
      uint8_t* bytes = writer.reserve(last - first);
      if (!bytes) return false;
      for (size_t at = first; at < last; at += kBlock, bytes += kBlock) gray_bytes(data + at * 4, bytes);
    } else if (!pack_each(data, first, last, writer)) {
      return false;
    }
    block = end;
  }
  return true;
}

}  // namespace

std::optional<size_t> pack_pixels(std::span<const uint8_t> pixels, std::span<uint8_t> out) {
  const size_t count = pixels.size() / 4;
  const size_t blocks = count / kBlock;
  Writer writer(out);
  if (!pack_blocks(pixels.data(), blocks, writer) || !pack_each(pixels.data(), blocks * kBlock, count, writer)) {
    return std::nullopt;
  }
  return writer.length();
}

bool unpack_pixels(std::span<const uint8_t> packed, std::span<uint8_t> pixels) {
  uint8_t* out = pixels.data();
  size_t left = pixels.size() / 4;
  size_t at = 0;
  while (at < packed.size()) {
    Kind kind;
    size_t count;
    if (!read_header(packed, at, kind, count) || count > left) return false;
    switch (kind) {
      case kWhiteRun:
        std::memset(out, 0xFF, count * 4);
        break;
      case kGrayPixels: {
        if (packed.size() - at < count) return false;
        const uint8_t* gray = packed.data() + at;
        for (size_t i = 0; i < count; ++i) {
          const uint32_t pixel = 0xFF00'0000u | (uint32_t{gray[i]} * 0x01'0101u);
          std::memcpy(out + i * 4, &pixel, 4);
        }
        at += count;
        break;
      }
      case kColourPixels:
        if ((packed.size() - at) / 4 < count) return false;
        std::memcpy(out, packed.data() + at, count * 4);
        at += count * 4;
        break;
      case kRepeatRun: {
        if (packed.size() - at < 4) return false;
        uint32_t pixel;
        std::memcpy(&pixel, packed.data() + at, 4);
        for (size_t i = 0; i < count; ++i) std::memcpy(out + i * 4, &pixel, 4);
        at += 4;
        break;
      }
    }
    out += count * 4;
    left -= count;
  }
  return left == 0;
}
