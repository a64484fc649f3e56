#pragma once
// Graphics states whose soft mask draws a group: the group's content shapes
// what later painting shows, so text or images it draws under a mark are
// as visible as the page's own. Such a group is scrubbed like a form and the
// "gs" that selects it is redirected to a copy of the graphics state whose
// mask draws the scrubbed group. A group that reaches a mark but cannot be
// read leaves the page to be rasterised: dropping the mask would show what
// it hides.

#include "pdf/redact/scrub/scrub_types.h"

// Appends the "gs" operation, or its redirection to a copy, to the result.
void scrub_soft_mask_selection(ScrubContext& context, ScrubState& state, const ContentOperation& operation,
                               QPDFObjectHandle resources, ScrubResult& result);
