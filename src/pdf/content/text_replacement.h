#pragma once
// An edited text drawn where the text-showing operation of the old one
// stood, at the object level: the old operation goes (its advance kept for
// the text after it, as a delete keeps it) and, in its place and inside
// "q" ... "Q", the new text is shown in subsets of system fonts embedded
// for the page, from the same text position and through the same matrices,
// so it starts where the old text started, turned as it was. Every other
// operation of the page stays as it was.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"
#include "pdf/content/content_inputs.h"
#include "pdf/content/drawn_objects.h"
#include "pdf/content/page_census.h"
#include "pdf/fonts/font_runs.h"
#include "pdf/rewrite/object_document.h"

struct ShownRun {
  std::string resource;  // the page's "/Font" name, with the slash
  std::string operand;   // the hexadecimal string of the glyph ids
  float width = 0;       // text space units at size 1
};

// Embeds each run's font (one subset per font, with the characters it
// shows) into document and enters it in the page's "/Font" resources under
// a fresh name. Errors: those of embed_type0_font, "PDF_REWRITE_FAILED".
Result<std::vector<ShownRun>> embed_runs(ObjectDocument& document, QPDFObjectHandle page,
                                         const std::vector<FontRun>& runs);

// The operations with the text object's operation replaced by body, drawn
// inside "q" ... "Q" from the text position where the old text started;
// body must leave the text position where it found it (under a "Q" that
// does not restore it). "CONTENT_EDIT_UNSAFE" as for a delete, and for text
// shown outside a text block.
Result<std::vector<ContentOperation>> show_instead(const std::vector<ContentOperation>& operations,
                                                   const DrawnObject& object, const std::vector<ContentOperation>& body,
                                                   QPDFObjectHandle fonts);

// The body showing the runs at size (a "Tf" size) with the text state
// parameters set to their defaults, in color, or in the fill colour in
// force where the old text stood when there is none.
std::vector<ContentOperation> system_font_body(const std::vector<ShownRun>& runs, float size,
                                               const std::optional<RgbaBytes>& color);

// The body showing text in the object's own font at size in color, keeping
// its other text state: none unless the page shows every character of the
// text in that font already, each by one code (learned from the codes of
// the texts in that font and what PDFium reads from them, listed), and the
// font's widths are known.
std::optional<std::vector<ContentOperation>> own_font_body(const PageDrawing& drawing, const PageCensus& listed,
                                                           size_t index, std::string_view text, float size,
                                                           const std::optional<RgbaBytes>& color);
