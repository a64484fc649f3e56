#pragma once
// The fonts of one stamp operation: every text of every stamped page split
// into font runs, and each font used embedded once as a subset holding all
// the characters it draws, shared by every stamped page through its
// resources. Object-level; callers run these inside object_layer_call.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"
#include "pdf/fonts/font_family.h"
#include "pdf/fonts/font_runs.h"
#include "pdf/objects/matrix.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/stamp/resource_names.h"

struct StampFont {
  std::string name;  // resource name, without the slash
  QPDFObjectHandle font;  // the Type0 font dictionary (indirect)
};

// Font identity: file path and face index.
using FontKey = std::pair<std::string, uint32_t>;

struct StampFonts {
  // One run list per text, in the order of the texts (empty for an empty text).
  std::vector<std::vector<FontRun>> runs;
  std::map<FontKey, StampFont> fonts;
};

// Splits each text with system_font_runs and embeds each distinct font with
// embed_type0_font, then names it "QvF..." with namer, skipping names for
// which taken is true (and the names already given in this call). Errors:
// those of system_font_runs and embed_type0_font, unchanged.
Result<StampFonts> prepare_stamp_fonts(ObjectDocument& document, FontFamily family,
                                       const std::vector<std::string>& texts, ResourceNamer& namer,
                                       const NameTaken& taken);

// Puts every font of the operation into the page's "/Font" resources.
// Errors: "PDF_REWRITE_FAILED" from set_page_resource.
Status add_stamp_font_resources(const StampFonts& fonts, QPDFObjectHandle page);

// Appends one line per run, "q a b c d e f cm BT /Name size Tf 0 0 Td <glyphs>
// Tj ET Q", each run's origin moved along (a, b) by the widths of the runs
// before it.
void draw_text_runs(std::string& out, const StampFonts& fonts, const std::vector<FontRun>& runs,
                    const AffineMatrix& matrix, float size);

// Whether any of pages holds name in "/Font": the taken test of a font that
// all of them will receive.
NameTaken font_name_taken_on(const std::vector<QPDFObjectHandle>& pages);
