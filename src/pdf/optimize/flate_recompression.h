#pragma once
// Flate streams written again at zlib's strongest level: the stored data is
// inflated and deflated anew, its filter and predictor parameters kept, so
// the decoded bytes are exactly the same. Files from programs that compress
// fast (level 6 or below) lose a few per cent this way.

#include <cstdint>
#include <optional>
#include <span>

#include <qpdf/QPDF.hh>

#include "lib/bytes.h"

// Data inflated beyond this is left as stored.
inline constexpr size_t kMaxReinflatedBytes = 256u << 20;

// The whole zlib stream inflated, or none when it is damaged, does not end,
// or inflates beyond limit. Bytes after the end of the zlib stream are
// ignored, as the readers of the file ignore them.
std::optional<Bytes> inflate_whole(std::span<const uint8_t> data, size_t limit = kMaxReinflatedBytes);

// Every stream whose only filter is FlateDecode gets its data deflated at
// level 9 when that is more than 19 bytes shorter than what is stored; data
// whose zlib header names a level of 7 or above is left as it is.
// Streams that cannot be read or inflated stay as they are. Answers how many
// streams were rewritten.
uint32_t recompress_flate_streams(QPDF& qpdf);
