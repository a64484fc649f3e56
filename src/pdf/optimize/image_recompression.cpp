#include "pdf/optimize/image_recompression.h"

#include <algorithm>

Result<uint32_t> recompress_images(QPDF&, const ContentUsage& usage, const ImageTargets&, bool,
                                   const PassControl& control) {
  // No image decoder is available to this pass yet: every candidate is
  // offered (cancel points and progress as with the decoder) and kept.
  const auto total = static_cast<uint32_t>(std::max<size_t>(1, usage.image_sizes.size()));
  uint32_t done = 0;
  for ([[maybe_unused]] const auto& [id, size] : usage.image_sizes) {
    if (control.cancelled()) return fail(command_error("CANCELLED"));
    control.progress(++done, total);
  }
  return 0u;
}
