#pragma once
// The system's secure random source (getentropy), for file keys and file
// identifiers. getentropy gives at most 256 bytes a call, so longer
// requests are filled in chunks.

#include <cstdint>
#include <span>
#include <stdexcept>

#include "lib/command_error.h"

// Fills out with random bytes. Error: "RANDOM_UNAVAILABLE" with the
// system's text.
Status fill_random(std::span<uint8_t> out);

// What the object-level writer's random provider throws when the source
// fails; object_layer_call turns it into "RANDOM_UNAVAILABLE".
class RandomSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Makes qpdf draw every random byte (file keys, the "Perms" entry, AES
// initialisation vectors) from fill_random. Idempotent; called before the
// writer encrypts anything.
void use_system_random_for_object_layer();
