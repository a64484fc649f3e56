/*
 * Undoes and redoes the zlib layer of streams stored with that one filter. Each candidate's raw
 * bytes are screened by their header, inflated under a size cap, deflated again and written back
 * only if clearly shorter; a failure on the way leaves that stream alone and the loop moves on.
 * Predictors are not undone, which is why the old decode parameters go back with the new data.
 */
#include "pdf/optimize/flate_recompression.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include <qpdf/Buffer.hh>

#include "pdf/optimize/best_flate.h"

namespace {

bool only_flate(QPDFObjectHandle filter) {
  if (filter.isArray() && filter.getArrayNItems() == 1) filter = filter.getArrayItem(0);
  return filter.isNameAndEquals("/FlateDecode");
}

bool structural(QPDFObjectHandle dict) {
  QPDFObjectHandle type = dict.getKey("/Type");
  return type.isNameAndEquals("/ObjStm") || type.isNameAndEquals("/XRef");
}

// The zlib header's level field says the data was already deflated at
// level 7 or above; deflating it again would cost time for a few bytes.
bool deflated_at_best(const Buffer& raw) {
  // The top two bits of the second byte hold the level class: 0xDA gives 3 and is skipped, 0x9C
  // gives 2 and is tried again.
  return raw.getSize() >= 2 && (raw.getBuffer()[1] >> 6) == 3;
}

}  // namespace

std::optional<Bytes> inflate_whole(std::span<const uint8_t> data, size_t limit) {
  if (data.empty()) return std::nullopt;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return std::nullopt;
  Bytes out;
  uint8_t chunk[1 << 16];
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(std::min<size_t>(data.size(), UINT32_MAX));
  int status = Z_OK;
  while (status == Z_OK) {
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    status = inflate(&zs, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    const size_t produced = sizeof chunk - zs.avail_out;
    // Checked before the chunk is appended, so the output never grows past limit; Z_MEM_ERROR only
    // serves to make the test after the loop fail.
    if (out.size() + produced > limit) {
      status = Z_MEM_ERROR;
      break;
    }
    out.insert(out.end(), chunk, chunk + produced);
    if (status == Z_OK && produced == 0 && zs.avail_in == 0) break;  // input ends before the stream does
  }
  inflateEnd(&zs);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

uint32_t recompress_flate_streams(QPDF& qpdf) {
  uint32_t rewritten = 0;
  for (QPDFObjectHandle& stream : qpdf.getAllObjects()) {
    if (!stream.isStream()) continue;
    QPDFObjectHandle dict = stream.getDict();
    if (structural(dict) || !only_flate(dict.getKey("/Filter"))) continue;
    try {
      auto raw = stream.getRawStreamData();
      if (deflated_at_best(*raw)) continue;
      auto plain = inflate_whole({raw->getBuffer(), raw->getSize()});
      if (!plain) continue;
      auto packed = deflate_best(*plain);
      // With 1000 stored bytes, 980 new ones are accepted (999 < 1000) and 981 are not.
      if (!packed || packed->size() + 19 >= raw->getSize()) continue;
      stream.replaceStreamData(std::string(packed->begin(), packed->end()), dict.getKey("/Filter"),
                               dict.getKey("/DecodeParms"));
      ++rewritten;
    } catch (const std::exception&) {
      // unreadable data stays as it is
    }
  }
  return rewritten;
}
