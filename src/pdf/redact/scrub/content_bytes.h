#pragma once
// The decoded bytes of a content stream, telling a stream that decodes to
// nothing from one whose filters fail.

#include <optional>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/bytes.h"

// The stored bytes without a "/Filter"; otherwise the filter chain decoded
// (within kMaxDecodedStreamBytes). None when the object is no stream or a
// filter cannot decode it.
std::optional<Bytes> decode_content_stream(QPDFObjectHandle stream);
