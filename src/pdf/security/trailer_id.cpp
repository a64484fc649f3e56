/*
 * Gives the trailer a usable identifier: one that passes is_usable_id is kept, another is replaced
 * with fresh random bytes.
 */
#include "pdf/security/trailer_id.h"

#include <array>

#include "pdf/rewrite/object_layer_call.h"
#include "pdf/security/random_source.h"

namespace {

bool is_usable_id(QPDFObjectHandle id) {
  // An indirect array is turned down even when its contents would do.
  if (id.isIndirect() || !id.isArray() || id.getArrayNItems() != 2) return false;
  for (auto& part : id.aitems()) {
    if (!part.isString() || part.getStringValue().empty()) return false;
  }
  return true;
}

}  // namespace

Status ensure_trailer_id(ObjectDocument& document) {
  QPDFObjectHandle trailer = document.qpdf().getTrailer();
  if (is_usable_id(trailer.getKey("/ID"))) return {};
  // Drawn before the trailer is changed, so a failure here leaves it alone.
  std::array<uint8_t, 16> random{};
  if (auto filled = fill_random(random); !filled) return filled;
  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    // Built from the range, so zero bytes stay in the string.
    const std::string bytes(random.begin(), random.end());
    QPDFObjectHandle id = QPDFObjectHandle::newArray();
    id.appendItem(QPDFObjectHandle::newString(bytes));
    id.appendItem(QPDFObjectHandle::newString(bytes));
    trailer.replaceKey("/ID", id);
    return {};
  });
}
