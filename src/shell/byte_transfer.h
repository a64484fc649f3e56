#pragma once
// Raw-byte replies travel to the web process outside the script bridge: the
// bytes are written once into a sealed memory file (memfd), whose descriptor
// is passed to the page's web-process extension in a user message. The
// extension copies them into the page's typed array. See webext/.

#include <cstdint>
#include <span>

#include "lib/command_error.h"

// The user message that carries one reply's bytes: parameters (token, length)
// as "(tt)", the memory file as the single descriptor of its fd list.
inline constexpr const char* kBytesMessageName = "quorvane.bytes";

// A sealed, close-on-exec memory file holding exactly the bytes. The caller
// owns the returned descriptor. "INTERNAL" with the system's text on failure.
Result<int> make_sealed_memfd(std::span<const uint8_t> bytes);
