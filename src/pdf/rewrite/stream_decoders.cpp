/*
 * Gives qpdf stream filters that count what the decompressor puts out. A filter first takes its
 * parameters, then builds its stages from the last to the first, so that data runs through
 * decompressor, limit and any predictor to the stage qpdf passed in. Going over the limit raises a
 * per-thread count and throws; DecodeLimitWatch compares that count with the one it saw when
 * constructed.
 */
#include "pdf/rewrite/stream_decoders.h"

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_RunLength.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFStreamFilter.hh>

#include "pdf/rewrite/lzw_pipeline.h"
#include "pdf/rewrite/predictor_pipelines.h"

namespace {

// Decodes on this thread that reached the limit. Each object-level document
// belongs to one thread, so a per-thread count tells an operation whether
// one of its own decodes stopped.
thread_local uint64_t limit_hits = 0;

// Passes bytes on until the limit, then throws; qpdf reports the throw as a
// stream that could not be decoded.
class OutputLimit : public Pipeline {
 public:
  explicit OutputLimit(Pipeline* next) : Pipeline("decode limit", next) {}
  void write(unsigned char const* data, size_t length) override {
    // written_ stays at or below the limit, so the subtraction cannot wrap. Exactly 268435456
    // bytes pass; a write that would go beyond is refused whole. The count rises before the throw,
    // as it is what tells this failure from damaged data.
    if (length > kMaxDecodedStreamBytes - written_) {
      ++limit_hits;
      throw std::runtime_error(kDecodeLimitText);
    }
    written_ += length;
    getNext()->write(data, length);
  }
  void finish() override { getNext()->finish(); }

 private:
  uint64_t written_ = 0;
};

std::optional<uint32_t> unsigned_entry(QPDFObjectHandle value) {
  long long number = 0;
  // Negative numbers are refused before the cast, which would turn -1 into 4294967295.
  if (!value.getValueAsInt(number) || number < 0 || number > 0xFFFFFFFFll) return std::nullopt;
  return static_cast<uint32_t>(number);
}

// "/FlateDecode" and "/LZWDecode" with their predictors.
class CappedFlateLzwFilter : public QPDFStreamFilter {
 public:
  explicit CappedFlateLzwFilter(bool lzw) : lzw_(lzw) {}

  // A false result tells qpdf that the filter cannot handle these parameters. Keys not named here
  // are passed over, "/EarlyChange" among them when the filter is not for LZW.
  bool setDecodeParms(QPDFObjectHandle parms) override {
    if (!parms.isDictionary()) return true;  // null, or damage that qpdf also ignores
    for (auto [key, value] : parms.ditems()) {
      if (key == "/Predictor") {
        long long predictor = 0;
        if (!value.getValueAsInt(predictor)) return false;
        if (predictor != 1 && predictor != 2 && (predictor < 10 || predictor > 15)) return false;
        params_.predictor = static_cast<int>(predictor);
      } else if (key == "/Columns" || key == "/Colors" || key == "/BitsPerComponent") {
        const auto number = unsigned_entry(value);
        if (!number) return false;
        (key == "/Columns" ? params_.columns : key == "/Colors" ? params_.colors : params_.bits_per_component) =
            *number;
      } else if (lzw_ && key == "/EarlyChange") {
        long long early = 0;
        if (!value.getValueAsInt(early) || (early != 0 && early != 1)) return false;
        early_change_ = early == 1;
      }
    }
    // Checked after the loop, because the keys may come in any order. The predictor stages rely on
    // this check for their row size. 40 colors are refused with predictor 12 but do no harm with
    // predictor 1, which uses no rows.
    return params_.predictor == 1 || params_.row_bytes().has_value();
  }

  Pipeline* getDecodePipeline(Pipeline* next) override {
    if (params_.predictor >= 10) {
      next = keep(std::make_unique<PngPredictorDecoder>(next, params_));
    } else if (params_.predictor == 2) {
      next = keep(std::make_unique<TiffPredictorDecoder>(next, params_));
    }
    // Placed ahead of the predictor, so it counts decompressed bytes, PNG filter bytes included.
    next = keep(std::make_unique<OutputLimit>(next));
    if (lzw_) return keep(std::make_unique<LzwDecoder>(next, early_change_));
    return keep(std::make_unique<Pl_Flate>("inflate", next, Pl_Flate::a_inflate));
  }

 private:
  // The stages point to each other with plain pointers, and this filter owns them, so it must
  // outlive the decoding. Growing the vector moves the owners, not the stages.
  Pipeline* keep(std::unique_ptr<Pipeline> pipeline) {
    pipelines_.push_back(std::move(pipeline));
    return pipelines_.back().get();
  }

  bool lzw_;
  bool early_change_ = true;
  PredictorParams params_;
  std::vector<std::unique_ptr<Pipeline>> pipelines_;
};

// "/RunLengthDecode" (up to 128 bytes out of every two in).
class CappedRunLengthFilter : public QPDFStreamFilter {
 public:
  Pipeline* getDecodePipeline(Pipeline* next) override {
    limit_ = std::make_unique<OutputLimit>(next);
    decoder_ = std::make_unique<Pl_RunLength>("run-length decode", limit_.get(), Pl_RunLength::a_decode);
    return decoder_.get();
  }
  bool isSpecializedCompression() override { return true; }

 private:
  // Declared before decoder_, which points to it, and so destroyed after it.
  std::unique_ptr<OutputLimit> limit_;
  std::unique_ptr<Pl_RunLength> decoder_;
};

}  // namespace

void install_capped_stream_decoders() {
  static std::once_flag once;
  // Registration changes a table shared by the whole process, so it runs once, and callers on
  // other threads wait until it is done. The lambdas make a new filter at each call, which keeps
  // one stream's parameters away from the next.
  std::call_once(once, [] {
    QPDF::registerStreamFilter("/FlateDecode", [] { return std::make_shared<CappedFlateLzwFilter>(false); });
    QPDF::registerStreamFilter("/LZWDecode", [] { return std::make_shared<CappedFlateLzwFilter>(true); });
    QPDF::registerStreamFilter("/RunLengthDecode", [] { return std::make_shared<CappedRunLengthFilter>(); });
  });
}

// Remembers the count instead of resetting it, so watches can nest. Ask exceeded() on the thread
// that made the watch, since other threads have their own count.
DecodeLimitWatch::DecodeLimitWatch() : start_(limit_hits) {}

bool DecodeLimitWatch::exceeded() const { return limit_hits != start_; }
