/*
 * Runs a stream through qpdf into a byte buffer and gives the bytes only when the whole decoding
 * worked.
 */
#include "pdf/redact/scrub/content_bytes.h"

#include <qpdf/Pipeline.hh>

#include "pdf/rewrite/stream_decoders.h"

namespace {

class CollectBytes : public Pipeline {
 public:
  // There is no next pipeline: the chain ends here.
  explicit CollectBytes(Bytes& out) : Pipeline("content bytes", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t length) override { out_.insert(out_.end(), data, data + length); }
  void finish() override {}

 private:
  Bytes& out_;
};

}  // namespace

std::optional<Bytes> decode_content_stream(QPDFObjectHandle stream) {
  if (!stream.isStream()) return std::nullopt;
  Bytes out;
  // Has to exist before the decoding starts, as it is asked afterwards whether the limit was
  // exceeded.
  const DecodeLimitWatch watch;
  try {
    CollectBytes collect(out);
    bool filtered = false;
    const bool has_filter = stream.getDict().hasKey("/Filter");
    const bool piped = stream.pipeStreamData(&collect, &filtered, 0, has_filter ? qpdf_dl_specialized : qpdf_dl_none,
                                             true, false);
    // Piping can succeed with the filters left in place; filtered tells that case, in which out
    // would hold encoded bytes.
    if (!piped || (has_filter && !filtered) || watch.exceeded()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return out;
}
