#pragma once
// Image XObjects to samples and back, for pixel redaction and for the
// recompression of images. Nothing here changes the document: decoding reads
// it, encoding returns a new stream that the caller stores.

#include <cstdint>
#include <optional>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/images/decoded_image.h"

// At most this many pixels (width x height) are decoded per image.
inline constexpr uint64_t kMaxDecodedImagePixels = 200'000'000;

// The samples of an image XObject as stored ("/Decode" is not applied).
// JPEG ("/DCTDecode" alone, gray or RGB, not a mask) is decoded to 8-bit
// gray or RGB; other images through their filter chain (Flate, LZW,
// ASCII85, ASCIIHex, run-length, with predictors). None for JPEG 2000,
// JBIG2, CCITT and encrypted-filter images, for a size, colour space or bit
// depth that is missing or unusable, for damaged data, and for a filter
// chain that inflates beyond the image's own size (refused while it
// decodes, before it can fill memory).
std::optional<DecodedImage> decode_image(QPDF& document, QPDFObjectHandle image);

// A new stream holding the image, with the entries of source_dict
// ("/ColorSpace", "/Decode", "/SMask" ... kept; "/Width", "/Height" and,
// unless it is a mask, "/BitsPerComponent" set from the image). JPEG at
// quality (1..100) when use_jpeg and the image is 8-bit gray or RGB and not
// a mask; otherwise the samples are Flate-compressed at the best level,
// stored compressed only when that saves more than 19 bytes. None when the
// encoder fails, the samples are short, or a JPEG side exceeds 65,535.
// The stream is a new object of the document, referenced by nothing yet.
std::optional<QPDFObjectHandle> encode_image_stream(QPDF& document, QPDFObjectHandle source_dict,
                                                    const DecodedImage& image, bool use_jpeg, uint8_t quality);
