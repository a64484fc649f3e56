#pragma once
// Tiling patterns whose cell draws under a mark. A cell is drawn again in
// every tile, so it can be scrubbed only where one tile covers the whole
// page: then the "scn" or "SCN" that selects the pattern is redirected to a
// copy whose cell holds the scrubbed content. Where several tiles show on
// the page and the cell draws something under a mark in one of them,
// removing it from the cell would change the other tiles, and keeping it
// would keep it under the mark: the page is left to be rasterised, as it
// is when the cell reaches a mark but cannot be read.

#include "pdf/redact/scrub/scrub_types.h"

// Appends the colour operation, or its redirection to a copy, to the
// result.
void scrub_pattern_selection(ScrubContext& context, ScrubState& state, const ContentOperation& operation,
                             QPDFObjectHandle resources, ScrubResult& result);
