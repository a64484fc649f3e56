/*
 * Decodes stream data through qpdf into memory, and gives streams new data that is
 * Flate-compressed only when this saves bytes. Reading is all or nothing: output gathered before a
 * failure is thrown away. Writing through new_stream ends in set_stream_data, which keeps
 * "/Filter" and "/DecodeParms" in step with the bytes stored.
 */
#include "pdf/objects/stream_data.h"

#include <zlib.h>

#include <cstring>
#include <optional>

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>

#include "pdf/rewrite/stream_decoders.h"

namespace {

// The last stage of a qpdf pipeline: it has no next stage and appends what it is given to out_,
// which must outlive it.
class CollectBytes : public Pipeline {
 public:
  explicit CollectBytes(Bytes& out) : Pipeline("collect", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t length) override { out_.insert(out_.end(), data, data + length); }
  void finish() override {}

 private:
  Bytes& out_;
};

// Flate-compressed data when that is smaller than the data itself.
std::optional<Bytes> smaller_compressed(std::span<const uint8_t> data, StreamPacking packing) {
  if (data.empty()) return std::nullopt;
  // compressBound is the worst case, so the buffer cannot be too small. compress2 then overwrites
  // size with the length really used.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes compressed(size);
  if (compress2(compressed.data(), &size, data.data(), static_cast<uLong>(data.size()),
                packing == StreamPacking::quick ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION) !=
          Z_OK ||
      size >= data.size()) {
    return std::nullopt;
  }
  compressed.resize(size);
  return compressed;
}

std::shared_ptr<Buffer> to_buffer(std::span<const uint8_t> bytes) {
  // The stream holds on to this buffer after the call, so it gets its own copy; the caller's bytes
  // may be gone by then.
  auto buffer = std::make_shared<Buffer>(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer->getBuffer(), bytes.data(), bytes.size());
  return buffer;
}

}  // namespace

Bytes decoded_stream_content(QPDFObjectHandle stream) {
  Bytes out;
  if (!stream.isStream()) return out;
  // Has to exist before the data is piped, because it is asked afterwards whether the decoding
  // limit was passed.
  const DecodeLimitWatch watch;
  try {
    CollectBytes collect(out);
    bool filtered = false;
    const bool has_filter = stream.getDict().hasKey("/Filter");
    const bool piped = stream.pipeStreamData(&collect, &filtered, 0,
                                             has_filter ? qpdf_dl_specialized : qpdf_dl_none, true, false);
    // When qpdf cannot apply the filters it passes on the stored bytes and leaves filtered false;
    // without that test, still encoded data would be returned as content.
    if (!piped || (has_filter && !filtered) || watch.exceeded()) out.clear();
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

void set_stream_data(QPDFObjectHandle stream, std::span<const uint8_t> data, StreamPacking packing) {
  if (auto compressed = smaller_compressed(data, packing)) {
    stream.replaceStreamData(to_buffer(*compressed), QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
  } else {
    stream.replaceStreamData(to_buffer(data), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  }
  stream.getDict().removeKey("/DecodeParms");
  if (!stream.getDict().getKey("/Filter").isName()) stream.getDict().removeKey("/Filter");
}

QPDFObjectHandle new_stream(QPDF& qpdf, std::span<const uint8_t> data, QPDFObjectHandle dict,
                            StreamPacking packing) {
  QPDFObjectHandle stream = qpdf.newStream();
  if (dict.isDictionary()) {
    // Copied before the data is set, so that a "/Filter" or "/DecodeParms" in dict cannot end up
    // describing the new bytes.
    for (auto [key, value] : dict.ditems()) stream.getDict().replaceKey(key, value);
  }
  set_stream_data(stream, data, packing);
  return stream;
}
