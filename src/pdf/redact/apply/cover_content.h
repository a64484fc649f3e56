#pragma once
// The cover boxes of a redacted page: an opaque rectangle over every marked
// area, painted last in default user space, with an optional label centred
// in each. Object-level; callers run this inside object_layer_call.

#include <optional>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"
#include "lib/rect.h"
#include "pdf/objects/color.h"
#include "pdf/rewrite/object_document.h"

// Encloses the page's content (enclose_page_content) and appends the cover
// stream. label is the overlay text already trimmed (none or empty: no
// labels); a label whose text no single system font covers is left out
// without an error. Errors: "PDF_REWRITE_FAILED", "FONT_INVALID".
Status add_cover_boxes(ObjectDocument& document, QPDFObjectHandle page, const std::vector<Area>& areas,
                       const RgbColor& fill, const std::optional<std::string>& label);

// The overlay text trimmed of Unicode white space; none when nothing is left.
std::optional<std::string> trimmed_label(const std::optional<std::string>& overlay_text);
