#pragma once
// The text-showing operations ("Tj", "TJ", "'" and the double quote) under
// redaction marks: glyphs under a mark are cut out and their advances kept
// as "TJ" adjustments, so the glyphs after them stay where they were.

#include <vector>

#include "pdf/redact/scrub/scrub_types.h"

// Appends the operation, or what replaces it, to out; advances the text
// matrix. True when something was removed.
bool scrub_text_showing(ScrubContext& context, ScrubState& state, const ContentOperation& operation,
                        std::vector<ContentOperation>& out);
