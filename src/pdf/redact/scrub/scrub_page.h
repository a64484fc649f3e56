#pragma once
// Scrubbing one page's content under its redaction marks, and afterwards
// unhooking the originals that redacted pages stopped drawing from the
// resources of pages that never drew them.

#include <set>
#include <span>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/redact/scrub/scrub_types.h"

// Scrubs the page and writes it back (new content streams for the changed
// ones, redacted XObject copies, "/Contents" as an array). Answers true when
// the page's content is unusable: it cannot be listed, a stream is missing,
// its filters fail to decode or it does not parse, something under a mark
// cannot be scrubbed for certain (a soft mask group or pattern cell that
// does not read, a pattern whose tiles repeat what a mark covers): nothing
// written, nothing counted; or the result cannot be written back. The
// counters are added to stats otherwise. In dry-run mode nothing is
// written. The trace gets the XObjects, patterns and mask groups whose
// drawing was dropped or redirected, and the marked content in which
// something was removed.
bool scrub_page(QPDF& document, QPDFObjectHandle page, std::span<const MarkRect> marks, const ScrubOptions& options,
                RedactStats& stats, bool dry_run, ScrubTrace* trace = nullptr);

// After every marked page is scrubbed: a page whose resources name one of
// the originals that its content (forms without resources of their own
// included) does not draw gets resources of its own without that name, so
// an unredacted original is reachable from nowhere and is not saved.
void unhook_replaced_originals(QPDF& document, const std::set<QPDFObjGen>& originals);
