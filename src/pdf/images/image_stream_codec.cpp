/*
 * Turns an image XObject into plain samples, and samples into a new stream. Decoding settles size,
 * mask and filters from the dictionary, then takes one of three routes: the JPEG decoder for a
 * lone JPEG filter, the stored bytes when no filter is named, or qpdf's filters with a cap on
 * their output. Encoding copies the dictionary, replaces the keys that describe the data and
 * stores JPEG, Flate or raw bytes. Standard exceptions end as nullopt in both directions.
 */
#include "pdf/images/image_stream_codec.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>

#include "pdf/images/color_space_components.h"
#include "pdf/images/jpeg_codec.h"
#include "pdf/rewrite/stream_decoders.h"

namespace {

// "/Width" and "/Height": a number through a 32-bit float to a whole
// number, the fraction dropped, negatives 0, too large the largest value;
// anything else 0.
uint64_t image_dimension(QPDFObjectHandle value) {
  if (!value.isInteger() && !value.isReal()) return 0;
  // The float rounds large values: 16,777,217 becomes 16,777,216.
  const float number = static_cast<float>(value.getNumericValue());
  if (std::isnan(number) || number <= 0) return 0;
  // As a float this constant is 2^64, the first value that no longer fits, and converting it to
  // uint64_t would be undefined.
  if (number >= 18446744073709551615.0f) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(number);
}

// "/BitsPerComponent": a number clamped to 0..255, fraction dropped; 8
// when missing; 0 for another object.
uint64_t bits_per_component(QPDFObjectHandle dict) {
  if (!dict.hasKey("/BitsPerComponent")) return 8;
  QPDFObjectHandle value = dict.getKey("/BitsPerComponent");
  if (!value.isInteger() && !value.isReal()) return 0;
  const double number = value.getNumericValue();
  if (std::isnan(number) || number <= 0) return 0;
  // 8.9 gives 8. 300 gives 255, which decode_image then refuses as a bit depth.
  return number >= 255 ? 255 : static_cast<uint64_t>(number);
}

// One name and an array of names give the same kind of list, in decoding order. A missing
// "/Filter" gives an empty list, which decode_image reads as samples stored raw.
std::vector<std::string> filter_names(QPDFObjectHandle dict) {
  std::vector<std::string> names;
  QPDFObjectHandle filter = dict.getKey("/Filter");
  if (filter.isName()) {
    names.push_back(filter.getName());
  } else if (filter.isArray()) {
    for (QPDFObjectHandle item : filter.aitems()) {
      if (item.isName()) names.push_back(item.getName());
    }
  }
  return names;
}

// Collects decoded bytes and stops the decode (by throwing, which qpdf
// reports as a failed decode) once they pass the limit.
class BoundedCollect : public Pipeline {
 public:
  BoundedCollect(Bytes& out, uint64_t limit) : Pipeline("bounded image samples", nullptr), out_(out), limit_(limit) {}
  void write(unsigned char const* data, size_t length) override {
    // out_ starts empty and never grows past limit_, so the subtraction cannot wrap. Output of
    // exactly limit_ bytes passes; a block that would cross the limit is dropped whole.
    if (length > limit_ - out_.size()) {
      // Set before the throw, so decode_filters can still tell when qpdf catches the exception
      // itself.
      exceeded_ = true;
      throw std::runtime_error("image data decodes beyond the image's size");
    }
    out_.insert(out_.end(), data, data + length);
  }
  void finish() override {}
  bool exceeded() const { return exceeded_; }

 private:
  Bytes& out_;
  uint64_t limit_;
  bool exceeded_ = false;
};

// The filter chain decoded into at most limit bytes.
std::optional<Bytes> decode_filters(QPDFObjectHandle image, uint64_t limit) {
  Bytes out;
  BoundedCollect collect(out, limit);
  const DecodeLimitWatch watch;
  try {
    bool filtered = false;
    // The specialized level covers lossless filters such as run-length but not JPEG. When qpdf
    // cannot decode the chain it pipes the stored bytes and leaves filtered false, so success of
    // the call alone does not prove that these are samples.
    const bool piped = image.pipeStreamData(&collect, &filtered, 0, qpdf_dl_specialized, true, false);
    if (!piped || !filtered || collect.exceeded() || watch.exceeded()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return out;
}

// The stream's bytes before any filter is applied: the JPEG file itself for a JPEG image, the
// samples for an image without filters.
std::optional<Bytes> raw_data(QPDFObjectHandle image) {
  try {
    std::shared_ptr<Buffer> buffer = image.getRawStreamData();
    const uint8_t* data = buffer->getBuffer();
    return Bytes(data, data + buffer->getSize());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The size comes from the dictionary, and decode_jpeg_samples refuses a file whose header gives
// another one. The colour space picks the output: one component asks for gray, another count for
// RGB.
std::optional<DecodedImage> decode_jpeg_image(QPDFObjectHandle image, QPDFObjectHandle dict, uint64_t width,
                                              uint64_t height) {
  const auto components = color_space_components(dict.getKey("/ColorSpace"));
  if (!components || *components == 4) return std::nullopt;
  const auto stored = raw_data(image);
  if (!stored) return std::nullopt;
  const bool gray = *components == 1;
  auto samples = decode_jpeg_samples(*stored, width, height, gray);
  // The decoder gives one or three components; a colour space of another
  // count (DeviceN of two, say) does not match what it made.
  if (!samples || samples->size() != *components * width * height) return std::nullopt;
  DecodedImage decoded;
  decoded.samples = std::move(*samples);
  decoded.width = width;
  decoded.height = height;
  decoded.components = *components;
  decoded.from_jpeg = true;
  decoded.bits = 8;
  return decoded;
}

std::shared_ptr<Buffer> to_buffer(std::span<const uint8_t> bytes) {
  auto buffer = std::make_shared<Buffer>(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer->getBuffer(), bytes.data(), bytes.size());
  return buffer;
}

// zlib at its best level; none on an error.
std::optional<Bytes> deflate_best(std::span<const uint8_t> data) {
  // size goes in as the room available, which compressBound makes enough for the worst case, and
  // comes back as the bytes written; hence the resize below.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes compressed(size);
  if (compress2(compressed.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) !=
      Z_OK) {
    return std::nullopt;
  }
  compressed.resize(size);
  return compressed;
}

}  // namespace

std::optional<DecodedImage> decode_image(QPDF&, QPDFObjectHandle image) {
  try {
    if (!image.isStream()) return std::nullopt;
    QPDFObjectHandle dict = image.getDict();
    if (!dict.hasKey("/Width") || !dict.hasKey("/Height")) return std::nullopt;
    const uint64_t width = image_dimension(dict.getKey("/Width"));
    const uint64_t height = image_dimension(dict.getKey("/Height"));
    if (width == 0 || height == 0) return std::nullopt;
    // Dividing keeps the product from overflowing: a width of 20,000 allows a height up to 10,000.
    // The JPEG route relies on this bound when it multiplies the sides.
    if (width > kMaxDecodedImagePixels || height > kMaxDecodedImagePixels / width) return std::nullopt;

    QPDFObjectHandle mask_entry = dict.getKey("/ImageMask");
    // Just a direct true counts; with a reference here the image is treated as an ordinary one.
    const bool image_mask = !mask_entry.isIndirect() && mask_entry.isBool() && mask_entry.getBoolValue();

    const std::vector<std::string> filters = filter_names(dict);
    bool jpeg = false;
    for (const std::string& name : filters) {
      if (name == "/JPXDecode" || name == "/JBIG2Decode" || name == "/CCITTFaxDecode" || name == "/Crypt") {
        return std::nullopt;
      }
      if (name == "/DCTDecode" || name == "/DCT") jpeg = true;
    }
    if (jpeg) {
      // The JPEG route reads the stored bytes, so they must be the JPEG file itself. Behind
      // another filter, as in [/FlateDecode /DCTDecode], they are not.
      if (filters.size() != 1 || image_mask) return std::nullopt;
      return decode_jpeg_image(image, dict, width, height);
    }

    // A mask keeps one component of one bit, whatever "/BitsPerComponent" says, and needs no
    // colour space.
    uint64_t components = 1;
    uint64_t bits = 1;
    if (!image_mask) {
      bits = bits_per_component(dict);
      if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return std::nullopt;
      const auto counted = color_space_components(dict.getKey("/ColorSpace"));
      if (!counted) return std::nullopt;
      components = *counted;
    }
    const auto row_bytes = image_row_bytes(width, components, bits);
    const auto needed = image_sample_bytes(width, height, components, bits);
    if (!row_bytes || !needed) return std::nullopt;

    std::optional<Bytes> samples;
    if (filters.empty()) {
      samples = raw_data(image);
    } else {
      // Decoding stops one row past the image's size: what a filter chain
      // makes beyond that is never used, and a small stream that inflates
      // without end must not fill memory first.
      if (*needed > kMaxDecodedStreamBytes) return std::nullopt;
      // A 1001 x 100 mask has rows of 126 bytes, so it needs 12,600 and may decode to 12,726. The
      // spare row lets streams with a few trailing bytes through.
      samples = decode_filters(image, *needed + *row_bytes);
    }
    // Short data is refused, not padded. Surplus bytes stay in samples, so readers must go by the
    // height.
    if (!samples || samples->size() < *needed) return std::nullopt;

    DecodedImage decoded;
    decoded.samples = std::move(*samples);
    decoded.width = width;
    decoded.height = height;
    decoded.components = components;
    decoded.from_jpeg = false;
    decoded.image_mask = image_mask;
    decoded.bits = static_cast<uint8_t>(bits);
    return decoded;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<QPDFObjectHandle> encode_image_stream(QPDF& document, QPDFObjectHandle source_dict,
                                                    const DecodedImage& image, bool use_jpeg, uint8_t quality) {
  try {
    if (image.width == 0 || image.height == 0 ||
        image.width > static_cast<uint64_t>(std::numeric_limits<long long>::max()) ||
        image.height > static_cast<uint64_t>(std::numeric_limits<long long>::max())) {
      return std::nullopt;
    }
    // The copy keeps the key changes below out of the caller's dictionary; the values inside it
    // are still shared.
    QPDFObjectHandle dict =
        source_dict.isDictionary() ? source_dict.shallowCopy() : QPDFObjectHandle::newDictionary();
    // These keys describe the old bytes. A predictor left in "/DecodeParms", for example, would be
    // applied to data that was never predicted.
    dict.removeKey("/Filter");
    dict.removeKey("/DecodeParms");
    dict.removeKey("/Length");
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(static_cast<long long>(image.width)));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(static_cast<long long>(image.height)));
    if (!image.image_mask) dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(image.bits));

    Bytes stored;
    // Stays null when the samples are stored raw, so the stream then has no "/Filter".
    QPDFObjectHandle filter = QPDFObjectHandle::newNull();
    const auto needed = image_sample_bytes(image.width, image.height, image.components, image.bits);
    if (!needed || image.samples.size() < *needed) return std::nullopt;
    // Cuts off what decoding left beyond the last row, so surplus bytes are not stored again.
    const std::span<const uint8_t> samples(image.samples.data(), *needed);
    // Four components or 16 bits go to Flate even when JPEG is asked for. Once an image qualifies
    // for JPEG, though, a side that is too long or an encoder error gives none, with no fallback
    // to Flate.
    if (use_jpeg && !image.image_mask && image.bits == 8 && (image.components == 1 || image.components == 3)) {
      if (image.width > 65'535 || image.height > 65'535) return std::nullopt;
      const JpegSettings settings{.quality = quality, .dots_per_inch = std::nullopt, .fitted_huffman_tables = true};
      auto jpeg = encode_jpeg(samples, static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height),
                              image.components == 1 ? JpegInput::gray : JpegInput::rgb, settings);
      if (!jpeg) return std::nullopt;
      stored = std::move(*jpeg);
      filter = QPDFObjectHandle::newName("/DCTDecode");
    } else {
      auto compressed = deflate_best(samples);
      if (!compressed) return std::nullopt;
      // For 100 bytes of samples, 80 compressed bytes are kept (99 < 100), while 81 are not and
      // the samples are stored raw.
      if (compressed->size() + 19 < samples.size()) {
        stored = std::move(*compressed);
        filter = QPDFObjectHandle::newName("/FlateDecode");
      } else {
        stored.assign(samples.begin(), samples.end());
      }
    }
    // Created after the steps that can refuse the image, so a refusal adds no object to the
    // document.
    QPDFObjectHandle stream = document.newStream();
    // The dictionary must go in before the data, because replaceStreamData writes the filter into
    // the dictionary the stream has at that moment.
    stream.replaceDict(dict);
    stream.replaceStreamData(to_buffer(stored), filter, QPDFObjectHandle::newNull());
    stream.getDict().replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(stored.size())));
    return stream;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}
