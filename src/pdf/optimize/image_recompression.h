#pragma once
// The images pass: displayed images downsampled to the level's resolution
// and re-encoded as JPEG, each replacing the old stream only when clearly
// smaller.

#include <cstdint>

#include <qpdf/QPDF.hh>

#include "lib/command_error.h"
#include "pdf/optimize/content_usage.h"
#include "pdf/optimize/optimize_objects.h"
#include "pdf/optimize/optimize_options.h"

// Answers the images replaced, or "CANCELLED" (seen before each image).
// Sends one progress event after each candidate image.
Result<uint32_t> recompress_images(QPDF& qpdf, const ContentUsage& usage, const ImageTargets& targets,
                                   bool high_level, const PassControl& control);
