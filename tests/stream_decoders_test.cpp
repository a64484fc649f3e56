// Decoding stream data in the object-level reader: the predictors and LZW
// that replace qpdf's own, and the output limit that stops compressed bombs.

#include <gtest/gtest.h>

#include <zlib.h>

#include <map>
#include <random>

#include "pdf/objects/stream_data.h"
#include "pdf/rewrite/lzw_pipeline.h"
#include "pdf/rewrite/predictor_pipelines.h"
#include "pdf/rewrite/stream_decoders.h"
#include "support/object_documents.h"

namespace {

// The end of a decoder chain. It has no next pipeline, so write and finish keep what arrives
// instead of passing it on.
class Collect : public Pipeline {
 public:
  Collect() : Pipeline("collect", nullptr) {}
  void write(unsigned char const* data, size_t length) override { bytes.append(reinterpret_cast<const char*>(data), length); }
  void finish() override { finished = true; }
  std::string bytes;
  bool finished = false;
};

// Feeds data in uneven chunks, as an inflater would.
std::string run(Pipeline& pipeline, Collect& out, const std::string& data) {
  // The sizes run 1, 4, 13, 6, 2, 7 and so on, between 1 and 17, so rows and codes get split at
  // changing places. The position advances by the old size before the next one is computed, and
  // the added 1 keeps the size from reaching 0, which would loop forever.
  for (size_t at = 0, chunk = 1; at < data.size(); at += chunk, chunk = chunk * 3 % 17 + 1) {
    const size_t length = std::min(chunk, data.size() - at);
    pipeline.write(reinterpret_cast<const unsigned char*>(data.data() + at), length);
  }
  // Decoders may hold back an incomplete row until finish, so the output is complete only after
  // this call. The check below it also demands that the decoder hands finish on.
  pipeline.finish();
  EXPECT_TRUE(out.finished);
  return out.bytes;
}

std::string random_bytes(size_t count, unsigned seed) {
  std::mt19937 engine(seed);
  std::string out(count, '\0');
  // Only seven values occur, the multiples of 37 from 0 to 222. The seeded engine yields the same
  // sequence on every run.
  for (char& c : out) c = static_cast<char>(engine() % 7 * 37);  // repetitive enough to predict
  return out;
}

// PNG row filtering as an encoder does it, for rows of row_bytes with
// pixel_bytes per pixel; row r uses filter r % 5.
std::string png_encode(const std::string& data, size_t row_bytes, size_t pixel_bytes) {
  std::string out;
  // The row above the first one counts as zeros, so filters 2 to 4 work from the start.
  std::string previous(row_bytes, '\0');
  for (size_t start = 0, r = 0; start < data.size(); start += row_bytes, ++r) {
    const std::string row = data.substr(start, row_bytes);
    const int type = static_cast<int>(r % 5);
    // Each row is preceded by its filter number, which makes it one byte longer than row_bytes.
    out += static_cast<char>(type);
    for (size_t i = 0; i < row.size(); ++i) {
      const int x = static_cast<uint8_t>(row[i]);
      // The left neighbour is the same byte of the previous pixel, not the previous byte. Within
      // the first pixel it counts as 0.
      const int a = i >= pixel_bytes ? static_cast<uint8_t>(row[i - pixel_bytes]) : 0;
      const int b = static_cast<uint8_t>(previous[i]);
      const int c = i >= pixel_bytes ? static_cast<uint8_t>(previous[i - pixel_bytes]) : 0;
      int predicted = 0;
      if (type == 1) predicted = a;
      if (type == 2) predicted = b;
      if (type == 3) predicted = (a + b) / 2;
      if (type == 4) {
        // The Paeth choice takes whichever of left, above and upper left is nearest to a + b - c,
        // with ties going to a, then b. For a = 3, b = 5, c = 4 the estimate is 4, so c is chosen.
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      // The difference wraps modulo 256: 5 predicted as 10 is stored as 251, and the decoder's
      // addition wraps back.
      out += static_cast<char>(x - predicted);
    }
    // Prediction uses the original bytes of the row above, as the decoder has only restored rows
    // to look at.
    previous = row;
  }
  return out;
}

// LZW as PDF writers encode it, with early change; a clear code when the
// table is full.
std::string lzw_encode(const std::string& data) {
  std::string out;
  uint32_t buffer = 0, bits = 0, width = 9;
  auto put = [&](uint32_t code) {
    // Codes are packed from the highest bit down. At most 7 bits wait from before and a code has
    // at most 12, so 32 bits suffice; older bits shifted out at the top were already written.
    buffer = (buffer << width) | code;
    bits += width;
    while (bits >= 8) out += static_cast<char>((buffer >> (bits -= 8)) & 0xFF);
  };
  std::map<std::string, uint32_t> table;
  auto reset = [&] {
    table.clear();
    for (int i = 0; i < 256; ++i) table[std::string(1, static_cast<char>(i))] = static_cast<uint32_t>(i);
  };
  reset();
  put(256);
  // Codes 0 to 255 are the single bytes, 256 clears the table and 257 ends the data, so new
  // strings start at 258.
  uint32_t next = 258;
  std::string current;
  for (char c : data) {
    if (table.contains(current + c)) {
      current += c;
      continue;
    }
    // The lookup cannot insert by accident: current is always a string already in the table, since
    // every single byte is in it.
    put(table[current]);
    table[current + c] = next++;
    // Early change: wider codes as soon as the next entry needs them.
    if (next == 512 || next == 1024 || next == 2048) ++width;
    // The clear code goes out before width is reset, because the decoder still reads it at 12
    // bits. Only the codes after it are 9 bits wide again.
    if (next == 4094) {
      put(256);
      reset();
      next = 258;
      width = 9;
    }
    // The byte that broke the match starts the next string, also after a clear, so no input is
    // lost.
    current = std::string(1, c);
  }
  if (!current.empty()) put(table[current]);
  put(257);
  // The last partial byte is filled up with zero bits at its low end.
  if (bits > 0) out += static_cast<char>((buffer << (8 - bits)) & 0xFF);
  return out;
}

// Flate data of prefix followed by count zero bytes, made without holding
// them.
std::string deflated_zeros(const std::string& prefix, size_t count) {
  z_stream stream{};
  deflateInit(&stream, 1);
  std::string zeros(1 << 20, '\0'), chunk(1 << 16, '\0'), out;
  auto pump = [&](const char* data, size_t length, int flush) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(length);
    // A completely filled output buffer means that zlib may have more to give, so deflate is
    // called until some space is left over.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
      stream.avail_out = static_cast<uInt>(chunk.size());
      deflate(&stream, flush);
      out.append(chunk.data(), chunk.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  };
  pump(prefix.data(), prefix.size(), Z_NO_FLUSH);
  for (size_t left = count; left > 0;) {
    const size_t take = std::min(left, zeros.size());
    left -= take;
    // Only the final piece closes the stream, which is why left is reduced before the call. The
    // count must be above zero, or the loop would never reach Z_FINISH.
    pump(zeros.data(), take, left == 0 ? Z_FINISH : Z_NO_FLUSH);
  }
  deflateEnd(&stream);
  return out;
}

QPDFObjectHandle stream_in(ObjectDocument& document) { return document.qpdf().getObject(3, 0); }

// The stream is object 3 in each such document, where stream_in looks for it. Nothing in the
// catalog refers to it.
ObjectDocument with_stream(const std::string& dict, const std::string& data) {
  return load_objects({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                       {2, 0, "<< /Type /Pages /Kids [] /Count 0 >>"},
                       {3, 0, dict, data}});
}

// A stream that cannot be decoded comes back as an empty string, the same as an empty one.
std::string decoded(ObjectDocument& document) {
  const Bytes bytes = decoded_stream_content(stream_in(document));
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(StreamDecoders, PngPredictorsRestoreEveryFilterType) {
  // The pixels take 3, 2, 1 and 4 bytes. The third case packs 20 one-bit samples into a 3-byte
  // row, and in the last one a pixel fills the whole row.
  struct Case {
    uint32_t colors, bits, columns;
  } cases[] = {{3, 8, 7}, {1, 16, 5}, {1, 1, 20}, {4, 8, 1}};
  for (const Case& c : cases) {
    // The parameters take the columns before the colours, unlike the cases above. The 12 does not
    // fix the filter: the number in front of each row decides.
    const PredictorParams params{12, c.columns, c.colors, c.bits};
    const size_t row_bytes = *params.row_bytes();
    const size_t pixel_bytes = std::max<size_t>(1, (c.colors * c.bits + 7) / 8);
    // Eleven rows use each of the five filters at least twice.
    const std::string data = random_bytes(row_bytes * 11, c.columns);
    Collect out;
    PngPredictorDecoder decoder(&out, params);
    EXPECT_EQ(run(decoder, out, png_encode(data, row_bytes, pixel_bytes)), data) << c.colors << "x" << c.bits;
  }
  // An incomplete last row is completed with zeros.
  Collect out;
  PngPredictorDecoder decoder(&out, PredictorParams{10, 4, 1, 8});
  // The second row has filter 2 and just one byte. Missing bytes become zeros before the row above
  // is added: 1+1, 0+2, 0+3, 0+4 gives 2 2 3 4. The length is spelled out because the data begins
  // with a zero byte.
  EXPECT_EQ(run(decoder, out, std::string("\x00\x01\x02\x03\x04\x02\x01", 7)),
            std::string("\x01\x02\x03\x04\x02\x02\x03\x04", 8));
}

TEST(StreamDecoders, TiffPredictorAddsEachSampleToTheOneBefore) {
  // Samples add to the one of the same colour: 10 20, 01 01, 02 02 (hex) gives 10 20, 11 21, 13
  // 23. Sums wrap at the sample's width, so 0100 + FF01 becomes 0001 in 16 bits. In the last case
  // the missing byte counts as 0 and yields 7 again.
  struct Case {
    PredictorParams params;
    std::string encoded, decoded;
  } cases[] = {
      {{2, 3, 2, 8}, std::string("\x10\x20\x01\x01\x02\x02", 6), std::string("\x10\x20\x11\x21\x13\x23", 6)},
      {{2, 2, 1, 16}, std::string("\x01\x00\xFF\x01", 4), std::string("\x01\x00\x00\x01", 4)},
      {{2, 4, 1, 2}, std::string("\x55", 1), std::string("\x6C", 1)},  // samples 1 1 1 1 -> 1 2 3 0
      {{2, 2, 1, 8}, std::string("\x05\x01\x07", 3), std::string("\x05\x06\x07\x07", 4)},  // the last row padded
  };
  for (const Case& c : cases) {
    Collect out;
    TiffPredictorDecoder decoder(&out, c.params);
    EXPECT_EQ(run(decoder, out, c.encoded), c.decoded) << c.params.bits_per_component;
  }
}

TEST(StreamDecoders, LzwDecodesAcrossCodeWidthsAndClears) {
  // The example of the PDF reference: "-----A---B".
  Collect out;
  LzwDecoder example(&out, true);
  // The codes are 256, 45, 258, 258, 65, 259, 66, 257. The first 258 arrives before the decoder
  // has completed that entry, so it must be built from the previous string and its own first byte,
  // "--".
  EXPECT_EQ(run(example, out, std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9)), "-----A---B");

  std::string text;
  std::mt19937 engine(7);
  // Far more text than one table can cover: 3836 strings are added between clears, so the widths
  // grow from 9 to 12 bits and start over several times.
  for (int i = 0; i < 40000; ++i) text += static_cast<char>('a' + engine() % 20);
  Collect long_out;
  LzwDecoder decoder(&long_out, true);
  EXPECT_EQ(run(decoder, long_out, lzw_encode(text)), text);

  Collect bad_out;
  LzwDecoder bad(&bad_out, true);
  const std::string unknown_code("\x80\x7F\xF0", 3);  // clear, then code 511 with an empty table
  EXPECT_THROW(run(bad, bad_out, unknown_code), std::runtime_error);
}

TEST(StreamDecoders, StreamsDecodeThroughTheirFilterChains) {
  // Nine rows of 6 bytes: 3 columns of 2 colours at the default 8 bits, hence the 6 and 2 given to
  // the encoder.
  const std::string rows = random_bytes(6 * 9, 3);
  ObjectDocument predicted = with_stream(
      "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 3 /Colors 2 >> >>",
      deflate_bytes(png_encode(rows, 6, 2)));
  EXPECT_EQ(decoded(predicted), rows);

  std::string hex;
  // The unsigned type keeps bytes from 0x80 up from being sign-extended into more than two hex
  // digits.
  for (unsigned char c : lzw_encode("hello hello hello")) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", c);
    hex += pair;
  }
  ObjectDocument chained = with_stream("<< /Filter [/AHx /LZW] >>", hex + ">");
  // Filters apply in array order, the hex digits first and LZW second, here under their
  // abbreviated names. The ">" ends the hex data.
  EXPECT_EQ(decoded(chained), "hello hello hello");

  ObjectDocument stored = with_stream("<< >>", "as stored");
  EXPECT_EQ(decoded(stored), "as stored");

  // An image filter, an unknown name, broken data and an unsupported predictor must all give empty
  // content rather than an exception.
  for (const std::string dict : {"<< /Filter /DCTDecode >>", "<< /Filter /NoSuchFilter >>",
                                 "<< /Filter /FlateDecode >>",
                                 "<< /Filter /FlateDecode /DecodeParms << /Predictor 7 /Columns 3 >> >>"}) {
    ObjectDocument undecodable = with_stream(dict, "not flate data");
    EXPECT_EQ(decoded(undecodable), "") << dict;
  }
}

TEST(StreamDecoders, ACompressedBombStopsAtTheLimit) {
  const size_t beyond = kMaxDecodedStreamBytes + (1 << 20);

  // A content stream: reading it gives nothing.
  ObjectDocument content = with_stream("<< /Filter /FlateDecode >>", deflated_zeros("", beyond));
  EXPECT_EQ(decoded(content), "");

  // An object stream holding the catalog: loading the document fails with
  // the limit's text instead of reading on.
  const std::string members = "1 0 2 40 ";
  std::string objects = "<< /Type /Catalog /Pages 2 0 R >>";
  // The header says object 1 starts at 0 and object 2 at 40, so the 33 bytes of the catalog are
  // padded with spaces to 40.
  objects.resize(40, ' ');
  objects += "<< /Type /Pages /Kids [] /Count 0 >>";
  AssembleOptions options;
  // Objects inside an object stream can only be located through a cross-reference stream, not
  // through the classic table.
  options.xref_stream = true;
  const std::string pdf = assemble_pdf(
      {{1, 0, "", std::nullopt, 9},
       {2, 0, "", std::nullopt, 9},
       {9, 0, "<< /Type /ObjStm /N 2 /First " + std::to_string(members.size()) + " /Filter /FlateDecode >>",
        deflated_zeros(members + objects, beyond)}},
      options);
  auto loaded = load_for_rewrite(shared_bytes(pdf), std::nullopt);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), (CommandError{"PDF_REWRITE_FAILED", kDecodeLimitText}));

  // The same object stream within bounds loads.
  const std::string small = assemble_pdf(
      {{1, 0, "", std::nullopt, 9},
       {2, 0, "", std::nullopt, 9},
       {9, 0, "<< /Type /ObjStm /N 2 /First " + std::to_string(members.size()) + " /Filter /FlateDecode >>",
        deflated_zeros(members + objects, 1000)}},
      options);
  auto fine = load_for_rewrite(shared_bytes(small), std::nullopt);
  ASSERT_TRUE(fine) << fine.error().message;
  // Following "/Pages" proves that object 2 was also read from its offset in the object stream.
  // The zeros after the objects do no harm.
  EXPECT_TRUE(fine->qpdf().getRoot().getKey("/Pages").isDictionaryOfType("/Pages"));
}
