#pragma once
// Base64 as RFC 4648 defines it (alphabet A-Z a-z 0-9 + /, "=" padding),
// for images the interface sends as data URLs and sends back.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string encode_base64(std::span<const uint8_t> bytes);

// Strict decoding: the length is a multiple of four, padding only at the end
// (at most two "="), no character outside the alphabet (white space
// included), and the unused low bits of the last symbol zero, so every byte
// sequence has exactly one accepted text. None when any rule is broken.
std::optional<std::vector<uint8_t>> decode_base64_strict(std::string_view text);

// The Base64 part of what the interface sends for an image: the text after
// the first comma when there is one (a data URL of any media type), else the
// whole text, trimmed of white space at both ends.
std::string base64_payload(std::string_view text);
