#pragma once
// Decoders of the PNG and TIFF predictors that may follow Flate or LZW
// compression in a stream ("/Predictor" in "/DecodeParms"). Each is a qpdf
// pipeline stage that writes the restored bytes to the next stage. A last
// row that arrives incomplete is completed with zero bytes.
//
// Written here because qpdf installs no header for its own decoder of this
// kind, and replacing qpdf's filter (to bound its output) replaces the
// whole decoding chain.

#include <cstdint>
#include <optional>
#include <vector>

#include <qpdf/Pipeline.hh>

struct PredictorParams {
  // 1 none, 2 TIFF, 10 to 15 PNG (the filter type then comes with each row).
  int predictor = 1;
  uint32_t columns = 1;
  uint32_t colors = 1;
  uint32_t bits_per_component = 8;

  // The bytes of one row of samples (without the PNG filter byte), or none
  // when the parameters cannot describe a row: colors outside 1..32, bits
  // per component other than 1, 2, 4, 8 or 16, no columns, or a row of more
  // than 256 MiB.
  std::optional<uint32_t> row_bytes() const;
};

// Collects incoming bytes into rows of a fixed length and hands each full
// row (and, at the end, an incomplete last one padded with zeros) to
// decode_row, which writes the restored row to the next stage and leaves
// row_ zeroed for the next one.
class RowDecoder : public Pipeline {
 public:
  void write(unsigned char const* data, size_t length) override;
  void finish() override;

 protected:
  RowDecoder(const char* name, Pipeline* next, size_t row_length);
  virtual void decode_row() = 0;

  std::vector<uint8_t> row_;

 private:
  size_t filled_ = 0;
};

class PngPredictorDecoder : public RowDecoder {
 public:
  // params.row_bytes() must be known.
  PngPredictorDecoder(Pipeline* next, const PredictorParams& params);
  void finish() override;

 private:
  // row_ holds the filter byte, then row_bytes_ bytes.
  void decode_row() override;

  uint32_t row_bytes_;
  uint32_t pixel_bytes_;
  std::vector<uint8_t> previous_;
};

class TiffPredictorDecoder : public RowDecoder {
 public:
  // params.row_bytes() must be known.
  TiffPredictorDecoder(Pipeline* next, const PredictorParams& params);

 private:
  void decode_row() override;

  PredictorParams params_;
  uint32_t row_bytes_;
};
