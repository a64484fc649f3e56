#pragma once
// The release manifest ("latest-linux.json"): the newest release's version,
// the address of its archive, the archive's exact size and its SHA-512 digest
// in standard Base64.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "updater/update_error.h"

struct Manifest {
  std::string version;  // kept as given
  std::string url;
  uint64_t size = 0;
  std::string sha512;
  std::optional<std::string> deb_url;  // read and kept, not used here

  bool operator==(const Manifest&) const = default;
};

inline constexpr std::string_view kManifestFileName = "latest-linux.json";

// Reads a manifest from its JSON text. A key given twice, a missing required
// key or a value of the wrong type is an error (its text says which); other
// keys are ignored.
UpdateResult<Manifest> parse_manifest(std::string_view text);

// Where the manifest is fetched from: the variable "PDF_UPDATE_MANIFEST_URL"
// when set to valid UTF-8 (taken as it is, even empty), else the build's
// release location followed by "production/releases/pdf/latest-linux.json".
// Empty when neither is available: no location is built in.
std::string default_manifest_location();
