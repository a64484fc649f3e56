#pragma once
// Where the encoded data of one filter ends, for data that carries no length
// of its own (an inline image's data runs on into the content after it).
// Each filter ends where its decoder stops reading:
// - "ASCIIHexDecode": after the first ">" (all the data when there is none);
// - "ASCII85Decode": after the first byte that is neither a digit of the
//   encoding ("!" to "u", "z") nor a space, tab or line end, and after a ">"
//   right behind it (so "~>" ends it);
// - "RunLengthDecode": after the end-of-data byte 128;
// - "FlateDecode": where the deflate stream ends, or where its data stops
//   being readable;
// - "LZWDecode": after the end-of-data code (early change as the parameters
//   say, on by default);
// - "DCTDecode": after the end-of-image marker, walking the JPEG's segments
//   and the entropy-coded data of its scans.
// Names are the full filter names (abbreviations are the caller's to expand).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <qpdf/QPDFObjectHandle.hh>

// The length of the encoded data at the start of `data`. None for a filter
// whose end cannot be known here (any other filter, "CCITTFaxDecode"
// included), and for LZW or JPEG data that cannot be read to its end.
// `parameters` is the filter's decode parameters dictionary, or null.
std::optional<size_t> encoded_data_length(std::string_view filter, std::span<const uint8_t> data,
                                          QPDFObjectHandle parameters);
