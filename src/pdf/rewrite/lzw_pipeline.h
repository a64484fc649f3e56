#pragma once
// A decoder of LZW data as PDF streams use it ("/LZWDecode"): codes of 9 to
// 12 bits, most significant bit first, 256 clears the table, 257 ends the
// data. With early change (the default, "/EarlyChange" 1) the code width
// grows one code sooner. A code that names no entry yet throws
// std::runtime_error; a full table stops growing until the next clear.
//
// Written here because qpdf installs no header for its own decoder of this
// kind, and replacing qpdf's filter (to bound its output) replaces the
// whole decoding chain.

#include <cstdint>
#include <vector>

#include <qpdf/Pipeline.hh>

class LzwDecoder : public Pipeline {
 public:
  LzwDecoder(Pipeline* next, bool early_change);
  void write(unsigned char const* data, size_t length) override;
  void finish() override;
  // True once the end-of-data code has been read; later bytes are ignored.
  bool ended() const { return ended_; }

 private:
  struct Entry {
    uint16_t prefix;  // the code this entry extends
    uint8_t last;     // the byte it adds
    uint8_t first;    // the first byte of its string
    uint16_t length;  // the length of its string
  };

  void reset_table();
  void handle_code(uint32_t code);
  void emit(uint32_t code);

  bool early_change_;
  std::vector<Entry> table_;
  uint32_t code_width_ = 9;
  uint32_t bit_buffer_ = 0;
  uint32_t bit_count_ = 0;
  int32_t previous_ = -1;
  bool ended_ = false;
  std::vector<uint8_t> scratch_;
};
