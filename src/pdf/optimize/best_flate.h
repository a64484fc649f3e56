#pragma once
// zlib at its strongest level, for the streams the optimisation writes.

#include <optional>
#include <span>

#include "lib/bytes.h"

// The zlib stream of data at level 9, or none when zlib fails.
std::optional<Bytes> deflate_best(std::span<const uint8_t> data);
