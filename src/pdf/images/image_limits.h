#pragma once
// What one image file may cost: checked before any large allocation.

#include <cstdint>

// Image files larger than this are refused unread (a file of exactly this
// size is read).
inline constexpr uint64_t kMaxImageFileBytes = 67'108'864;  // 64 MiB
// width x height above this is refused before pixels are allocated; an RGBA
// picture at the limit takes 256,000,000 bytes.
inline constexpr uint64_t kMaxImagePixels = 64'000'000;
// What the PNG decoder may allocate for the chunks it keeps (text, colour
// profiles, ...), besides the picture itself.
inline constexpr uint64_t kPngDecoderMemoryLimit = 67'108'864;  // 64 MiB
