/*
 * Picks a way to measure by filter name: the two ASCII encodings and run lengths are scanned byte
 * by byte, Flate and LZW data is run through a decoder whose output is thrown away, and a JPEG is
 * walked marker by marker. Lengths count from the start of the data, include the end mark where
 * one is found, and do not exceed the data's size.
 */
#include "pdf/rewrite/encoded_data_end.h"

#include <algorithm>
#include <exception>

#include <zlib.h>

#include <qpdf/Pl_Discard.hh>

#include "pdf/rewrite/lzw_pipeline.h"
#include "pdf/rewrite/stream_decoders.h"

namespace {

bool a85_space(uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

size_t hex_length(std::span<const uint8_t> data) {
  const auto close = std::find(data.begin(), data.end(), uint8_t{'>'});
  return close == data.end() ? data.size() : static_cast<size_t>(close - data.begin()) + 1;
}

size_t a85_length(std::span<const uint8_t> data) {
  size_t at = 0;
  while (at < data.size()) {
    // The byte is consumed before it is judged, so the one that ends the loop is already counted:
    // "87cUR~>" stops with at 6, and the ">" makes it 7.
    const uint8_t byte = data[at++];
    if (byte == 'z' || a85_space(byte) || (byte >= '!' && byte <= 'u')) continue;
    break;  // the end mark "~" or a byte that does not belong: read, and the end
  }
  if (at < data.size() && data[at] == '>') ++at;
  return at;
}

size_t run_length_length(std::span<const uint8_t> data) {
  size_t at = 0;
  while (at < data.size() && data[at] != 128) {
    // A length byte n below 128 has n + 1 literal bytes behind it, one above 128 a single byte to
    // repeat. For 2 a b c 254 x 128, at goes 0, 4, 6 and the result is 7.
    at += data[at] < 128 ? size_t{data[at]} + 2 : 2;
  }
  // A run cut short can carry at past the data, hence the limit.
  return std::min(at + 1, data.size());
}

size_t flate_length(std::span<const uint8_t> data) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return data.size();
  uint8_t chunk[1 << 14];
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(std::min<size_t>(data.size(), UINT32_MAX));
  uint64_t produced = 0;
  for (;;) {
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    const int status = inflate(&zs, Z_NO_FLUSH);
    produced += sizeof chunk - zs.avail_out;
    // Besides the stream's end and errors, this stops small input that expands beyond the size
    // limit.
    if (status != Z_OK || produced > kMaxDecodedStreamBytes) break;
    // With the input used up, a full chunk may mean more output is waiting, so only a partly
    // filled one ends the loop.
    if (zs.avail_in == 0 && zs.avail_out != 0) break;
  }
  const size_t consumed = zs.total_in;
  inflateEnd(&zs);
  return consumed;
}

std::optional<size_t> lzw_length(std::span<const uint8_t> data, QPDFObjectHandle parameters) {
  bool early_change = true;
  if (parameters.isDictionary()) {
    QPDFObjectHandle early = parameters.getKey("/EarlyChange");
    if (early.isInteger()) early_change = early.getIntValue() != 0;
  }
  Pl_Discard discard;
  LzwDecoder decoder(&discard, early_change);
  try {
    for (size_t i = 0; i < data.size(); ++i) {
      // Fed one byte at a time, so the byte that completes the end code is known exactly.
      decoder.write(&data[i], 1);
      if (decoder.ended()) return i + 1;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return data.size();
}

uint16_t be16(std::span<const uint8_t> data, size_t at) { return static_cast<uint16_t>(data[at] << 8 | data[at + 1]); }

// The end of the entropy-coded data that starts at `at`: the next marker
// other than a stuffed zero byte and the restart markers.
std::optional<size_t> entropy_end(std::span<const uint8_t> data, size_t at) {
  while (at + 1 < data.size()) {
    if (data[at] != 0xFF) {
      ++at;
      continue;
    }
    const uint8_t next = data[at + 1];
    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
      at += 2;
    } else if (next == 0xFF) {
      // Moves one byte, as the second 0xFF may itself begin a marker.
      ++at;
    } else {
      // Points at the 0xFF, where jpeg_length looks for its next marker.
      return at;
    }
  }
  return std::nullopt;
}

std::optional<size_t> jpeg_length(std::span<const uint8_t> data) {
  if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  size_t at = 2;
  for (;;) {
    while (at < data.size() && data[at] != 0xFF) ++at;  // stray bytes before a marker
    while (at + 1 < data.size() && data[at + 1] == 0xFF) ++at;  // fill bytes
    if (at + 1 >= data.size()) return std::nullopt;
    const uint8_t marker = data[at + 1];
    at += 2;
    if (marker == 0xD9) return at;
    // These markers carry no length field.
    if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (at + 2 > data.size()) return std::nullopt;
    const uint16_t length = be16(data, at);
    // The length counts its own two bytes: with at 4 and length 16 the next marker is sought from
    // 20.
    if (length < 2 || at + length > data.size()) return std::nullopt;
    at += length;
    // The segment's length covers the scan's header alone; its coded data follows without one. The
    // walk then goes on, since a JPEG may hold several scans.
    if (marker == 0xDA) {
      auto end = entropy_end(data, at);
      if (!end) return std::nullopt;
      at = *end;
    }
  }
}

}  // namespace

std::optional<size_t> encoded_data_length(std::string_view filter, std::span<const uint8_t> data,
                                          QPDFObjectHandle parameters) {
  if (filter == "ASCIIHexDecode") return hex_length(data);
  if (filter == "ASCII85Decode") return a85_length(data);
  if (filter == "RunLengthDecode") return run_length_length(data);
  if (filter == "FlateDecode") return flate_length(data);
  if (filter == "LZWDecode") return lzw_length(data, parameters);
  if (filter == "DCTDecode") return jpeg_length(data);
  return std::nullopt;
}
