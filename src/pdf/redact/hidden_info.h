#pragma once
// Information a PDF carries besides what its pages show, in five
// categories: metadata, attached files, scripts and actions, annotation
// authors and dates, and hidden layers (optional content off by default).
// scan_hidden_info counts them, or counts and removes the chosen ones.

#include <cstdint>
#include <expected>
#include <string>

#include "lib/json.h"
#include "pdf/rewrite/object_document.h"

struct SanitizeOptions {
  bool metadata = false;
  bool attachments = false;
  bool scripts = false;
  bool annotation_authors = false;
  bool hidden_layers = false;

  bool any() const { return metadata || attachments || scripts || annotation_authors || hidden_layers; }
};

struct HiddenInfo {
  bool metadata = false;
  uint32_t attachments = 0;
  uint32_t scripts = 0;
  uint32_t annotation_authors = 0;
  uint32_t hidden_layers = 0;
};

// An object of five booleans ("metadata", "attachments", "scripts",
// "annotationAuthors", "hiddenLayers"; absent is false, other keys ignored)
// or an array of at most five booleans in that order.
std::expected<SanitizeOptions, std::string> read_sanitize_options(const Json& value);

Json hidden_info_json(const HiddenInfo& info);

// With count_only, counts every category and changes nothing. Otherwise
// handles the chosen categories in the order above, each counted and then
// removed; the save that follows drops every object left unreachable.
// Never fails: what cannot be read or parsed is passed over, and content
// that cannot be cleaned is left as it was (its layer's properties then
// stay, so nothing hidden becomes visible).
HiddenInfo scan_hidden_info(ObjectDocument& document, const SanitizeOptions& options, bool count_only);
