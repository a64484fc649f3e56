#pragma once
// The final step of a redaction, on the engine thread: refuses when the
// document changed after the snapshot, sends pages that PDFium still finds
// text under a mark on to rasterising, draws the cover boxes (and labels),
// replaces the raster pages by one JPEG image each and installs the result
// as one undo step "redact".

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/command_error.h"
#include "lib/json.h"
#include "pdf/engine/engine.h"
#include "pdf/redact/redaction_marks.h"
#include "pdf/redact/scrub/scrub_types.h"

struct RedactCommitRequest {
  DocumentId document = 0;
  // The document's revision when the snapshot was taken.
  uint64_t revision = 0;
  SharedBytes scrubbed;
  std::optional<std::string> password;
  ApplyOptions options;
  MarksByPage marks;
  // Pages replaced by images: asked for, or whose content could not be read.
  std::set<uint32_t> raster;
  RedactStats stats;
  uint32_t annotations = 0;
  // Where the marks' texts still occur outside page content
  // (remaining_terms.h).
  std::vector<std::string> remaining;
};

struct ApplyResult {
  Json state;
  RedactStats stats;
  uint32_t annotations = 0;
  std::vector<uint32_t> rasterized;
  std::vector<uint32_t> forced;
  std::vector<std::string> remaining;
};

// {"state", "stats": {"glyphs", "textOps", "imagesPainted", "imagesRemoved",
// "paths"}, "annotations", "rasterized", "forced", "remaining"}
Json apply_result_json(const ApplyResult& result);

// Errors: "DOCUMENT_NOT_FOUND", "DOCUMENT_CHANGED", "PDFIUM_UNAVAILABLE",
// "REDACT_FAILED" (PDFium refuses the bytes), "PDFIUM_ERROR",
// "PDF_REWRITE_FAILED", "INVALID_COLOR", "RASTER_FAILED", "FONT_INVALID".
// Every failure leaves the document, its revision and history as they were.
Result<ApplyResult> redact(Engine& engine, const RedactCommitRequest& request);
