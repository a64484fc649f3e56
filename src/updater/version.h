#pragma once
// Release versions as the manifest and the application write them, compared
// by major, minor and patch only ("1.2.3-beta" and "1.2.3+5" equal "1.2.3").

#include <cstdint>
#include <string>
#include <string_view>

struct ReleaseVersion {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;

  auto operator<=>(const ReleaseVersion&) const = default;
};

// Lenient reading: white space at both ends and every leading lower-case "v"
// dropped, the text from the first "-" or "+" on ignored, parts split at ".";
// a missing, empty, non-decimal or too large part reads as 0.
ReleaseVersion parse_version(std::string_view text);

// True when a is newer than b by major, then minor, then patch.
bool is_newer_version(std::string_view a, std::string_view b);

// The running application's version text.
std::string running_version();
