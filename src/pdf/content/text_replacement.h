#pragma once
// An edited text drawn where the text-showing operation of the old one
// stood, at the object level: the old operation goes (its advance kept for
// the text after it, as a delete keeps it) and, in its place and inside
// "q" ... "Q", the new text is shown from the same text position and
// through the same matrices, so it starts where the old text started,
// turned as it was: in the object's own codes wherever its font has them
// (retype_plan.h), characters it lacks in subsets of system fonts that keep
// its look, embedded for the page. Every other operation of the page stays
// as it was.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "lib/command_error.h"
#include "pdf/content/content_inputs.h"
#include "pdf/content/drawn_objects.h"
#include "pdf/content/retype_plan.h"
#include "pdf/content/retyped_lines.h"
#include "pdf/fonts/font_look.h"
#include "pdf/fonts/font_runs.h"
#include "pdf/redact/metrics/pdf_font_metrics.h"
#include "pdf/rewrite/object_document.h"

struct ShownRun {
  std::string resource;  // the page's "/Font" name, with the slash
  std::string operand;   // the hexadecimal string of the glyph ids
  float width = 0;       // text space units at size 1
  size_t glyphs = 0;     // how many glyphs it shows
};

// Embeds each run's font (one subset per font, with the characters it
// shows) into document and enters it in the page's "/Font" resources under
// a fresh name. Errors: those of embed_type0_font, "PDF_REWRITE_FAILED".
Result<std::vector<ShownRun>> embed_runs(ObjectDocument& document, QPDFObjectHandle page,
                                         const std::vector<FontRun>& runs);

// The change of the operations that replaces the text object's operation
// by body, drawn inside "q" ... "Q" from the text position where the old
// text started; body must leave the text position where it found it (under
// a "Q" that does not restore it). A body in several fonts (as
// in_several_fonts makes it) goes inside the mark that keeps it one object
// (retyped_lines.h). "CONTENT_EDIT_UNSAFE" as for a delete, and for text
// shown outside a text block.
Result<OperationsChange> show_instead(const std::vector<OperationView>& operations, const DrawnObject& object,
                                      const std::vector<ContentOperation>& body, QPDFObjectHandle fonts,
                                      bool several_fonts = false);

// The body of a line in several fonts: in color (none: in the fill colour
// in force), the spacing and scaling of own (its own text state) set, then
// body, which sets the font first and leaves no colour of its own.
std::vector<ContentOperation> in_several_fonts(const std::optional<RgbaBytes>& color, const TextShowState& own,
                                               std::vector<ContentOperation> body);

// The change that shows the text object's operation (at index of drawing)
// as it is, only filled with color: it keeps its advance, so nothing else
// moves, also where the next text of its block starts from its end.
// "CONTENT_EDIT_UNSAFE" when that advance is needed and cannot be measured.
Result<OperationsChange> recoloured(const PageDrawing& drawing, size_t index, const RgbaBytes& color);

// The change that shows a retyped line (retyped_lines.h) as it is, only
// filled with color.
OperationsChange recoloured_line(const std::vector<OperationView>& operations, const RetypedLine& line,
                                 const RgbaBytes& color);

// What a PDF font dictionary (a "/Font" resource) says of its look; a
// composite font's descendant's descriptor counts.
FontDescription font_description(QPDFObjectHandle font);

// The horizontal scaling (as a factor of the line's) that makes glyphs of
// runs' fonts as wide as the object's own: the own widths of the codes in
// pieces over the widths the first of fonts that has each of their
// characters gives them; 1 when the stand-in is not wider or nothing can be
// compared.
float fitted_scale(const std::vector<ShownPiece>& pieces, const FontMetrics& metrics,
                   const std::vector<SharedFont>& fonts);

// fit made smaller, where the text it scales would otherwise advance
// farther than widest (text space units): to what makes it reach widest,
// never below the narrowest a stand-in font is drawn. fitted is the
// advance of the text it scales at fit, rest the advance of the rest.
float fit_within(float fit, float fitted, float rest, std::optional<float> widest);

// The body showing the runs at size (a "Tf" size) in the text state the
// object had (but no character or word spacing), the horizontal scaling
// times fit (made smaller, where it would advance farther than widest,
// by fit_within), in color, or in the fill colour in force where the old
// text stood when there is none.
std::vector<ContentOperation> system_font_body(const std::vector<ShownRun>& runs, const TextShowState& state,
                                               float size, float fit, const std::optional<RgbaBytes>& color,
                                               std::optional<float> widest = std::nullopt);

// The body showing the same codes and adjustments as the object's
// operation at size in color: a new size or colour of an unchanged text.
// None when the object's advance cannot be measured.
std::optional<std::vector<ContentOperation>> resized_body(const PageDrawing& drawing, size_t index, float size,
                                                          const std::optional<RgbaBytes>& color);

// A font the codes of a plan are shown in instead of the object's own.
struct PlanFont {
  std::string resource;  // with the slash
  FontMetrics metrics;
};

// The body showing plan at size in color: the object's own font (or font)
// for its codes and adjustments, each foreign piece in its runs
// (foreign_runs, one list for each foreign piece in plan order) scaled by
// fit, made smaller by fit_within where the whole would advance farther
// than widest. None when an advance cannot be measured.
std::optional<std::vector<ContentOperation>> planned_body(const PageDrawing& drawing, size_t index,
                                                          const std::vector<PlannedPiece>& plan,
                                                          const std::vector<std::vector<ShownRun>>& foreign_runs,
                                                          float size, float fit, const std::optional<RgbaBytes>& color,
                                                          const std::optional<PlanFont>& font = std::nullopt,
                                                          std::optional<float> widest = std::nullopt);

// Whether a plan shows characters in other fonts than its own.
bool has_foreign_pieces(const std::vector<PlannedPiece>& plan);

// The system font the object's font is a subset of, when it is one this
// program embeds (Type0, Identity-H, glyph ids as codes) and the first of
// fonts gives every code of pieces whose characters are known the glyph id
// it is: a new subset of it shows the object's codes as they are.
std::optional<SharedFont> same_program(QPDFObjectHandle font, const FontMetrics& metrics,
                                       const std::vector<ShownPiece>& pieces, const std::vector<SharedFont>& fonts);

// The metrics of a glyph-id-keeping subset of font with these characters.
FontMetrics subset_metrics(const LoadedFont& font, std::u32string_view characters);

// The code of each character the page shows in font (a "/Font" resource
// name): learned from the pieces of every object in that font whose
// characters were read (read_pieces, by drawn index; a character shown by
// two codes, or a code of no width, teaches nothing), and for a simple font
// the viewer supplies itself with a standard encoding, the ASCII codes its
// widths give a width.
CodeLookup own_font_codes(const PageDrawing& drawing, const std::string& font,
                          const std::vector<std::pair<size_t, std::vector<ShownPiece>>>& read_pieces);
