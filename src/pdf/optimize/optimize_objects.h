#pragma once
// The size-reduction passes on a private object-level copy of a document:
// the usage walk, images, fonts, duplicate streams, then the clean-up that
// always runs (thumbnails, compression of unfiltered streams, unreachable
// objects, Flate data deflated anew at the strongest level).

#include <cstdint>
#include <functional>

#include <qpdf/QPDF.hh>

#include "lib/command_error.h"
#include "pdf/optimize/optimize_options.h"

struct OptimizeCounts {
  uint32_t images = 0;   // image streams replaced
  uint32_t fonts = 0;    // font programs replaced by a subset
  uint32_t merged = 0;   // duplicate streams removed
  uint32_t removed = 0;  // objects nothing referred to
};

// How the passes report and learn of a cancel request.
struct PassControl {
  std::function<bool()> cancelled = [] { return false; };
  std::function<void(uint32_t done, uint32_t total)> progress = [](uint32_t, uint32_t) {};
};

// Changes qpdf in place. The only error is "CANCELLED", seen before each
// image; whatever cannot be read is skipped and keeps its old object.
Result<OptimizeCounts> optimize_objects(QPDF& qpdf, const OptimizeOptions& options, const PassControl& control);

// The clean-up steps, also for callers that run no other pass.
void remove_thumbnails(QPDF& qpdf);
void compress_unfiltered_streams(QPDF& qpdf);
uint32_t remove_unreachable_objects(QPDF& qpdf);
