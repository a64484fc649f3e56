#pragma once
// Stream content: reading it decoded, and writing new content compressed
// only when that makes it smaller.

#include <span>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "lib/bytes.h"

// The stream's data decoded through its "/Filter" chain (Flate, LZW,
// ASCII85, ASCIIHex, run-length, with predictors); the stored data when
// there is no "/Filter". Empty when it cannot be decoded: an unsupported or
// lossy filter (DCT, JBIG2, CCITT), damaged data, or more than
// kMaxDecodedStreamBytes of output.
Bytes decoded_stream_content(QPDFObjectHandle stream);

// How hard new data is compressed: as small as zlib's default makes it, or
// quickly (for content an edit writes while the person waits).
enum class StreamPacking { compact, quick };

// A new indirect stream holding data, with the entries of dict (a
// dictionary, or null for none). The data is Flate-compressed when that
// makes it smaller, stored as it is otherwise.
QPDFObjectHandle new_stream(QPDF& qpdf, std::span<const uint8_t> data,
                            QPDFObjectHandle dict = QPDFObjectHandle::newNull(),
                            StreamPacking packing = StreamPacking::compact);

// Replaces a stream's data the same way; the old "/Filter" and
// "/DecodeParms" go.
void set_stream_data(QPDFObjectHandle stream, std::span<const uint8_t> data,
                     StreamPacking packing = StreamPacking::compact);
