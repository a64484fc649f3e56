/*
 * Fills buffers from the system's random source and plugs the same source into qpdf, so both share
 * one path and one failure.
 */
#include "pdf/security/random_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <qpdf/QUtil.hh>
#include <qpdf/RandomDataProvider.hh>

namespace {

constexpr size_t kMaxEntropyRequest = 256;

class SystemRandomProvider final : public RandomDataProvider {
 public:
  void provideRandomData(unsigned char* data, size_t len) override {
    // The provider interface returns nothing, so a failure can only leave it as an exception.
    if (auto filled = fill_random({data, len}); !filled) throw RandomSourceError(filled.error().message);
  }
};

}  // namespace

Status fill_random(std::span<uint8_t> out) {
  while (!out.empty()) {
    // A request for 600 bytes is filled as 256, 256 and 88. When a later chunk fails, the earlier
    // ones are already written.
    const size_t chunk = std::min(out.size(), kMaxEntropyRequest);
    if (::getentropy(out.data(), chunk) != 0) {
      return fail(error_with_message("RANDOM_UNAVAILABLE", std::strerror(errno)));
    }
    out = out.subspan(chunk);
  }
  return {};
}

void use_system_random_for_object_layer() {
  // qpdf keeps one provider for the process; it must outlive every writer.
  static SystemRandomProvider provider;
  static std::once_flag once;
  std::call_once(once, [] { QUtil::setRandomDataProvider(&provider); });
}
