#pragma once
// Standard Base64 (RFC 4648 alphabet, with padding), over OpenSSL.

#include <cstdint>
#include <span>
#include <string>

std::string base64_encode(std::span<const uint8_t> bytes);
