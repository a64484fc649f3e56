#pragma once
// Text drawn as PDFium text objects in embedded subsets of the system fonts,
// and the check that a text object reads back as expected. Engine thread
// only.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/command_error.h"
#include "pdf/content/content_inputs.h"
#include "pdf/engine/pdfium_api.h"
#include "pdf/fonts/font_family.h"
#include "pdf/fonts/font_runs.h"
#include "pdf/objects/matrix.h"

struct TextObjectsRequest {
  uint32_t page = 0;
  // Where the first object goes among the page's objects; the k-th run goes
  // to insert_at + k, or on top when the page has fewer objects than that.
  // None: every object goes on top.
  std::optional<uint32_t> insert_at;
  std::string_view text;  // UTF-8
  FontFamily family = FontFamily::sans;
  float size = 12;
  RgbaBytes color;
  // Places the text: its baseline origin at (e, f), one text-space unit per
  // matrix unit.
  AffineMatrix matrix;
};

// One line of new text: its font runs, drawn one after the other from the
// baseline origin the matrix places, one text-space unit per matrix unit.
struct TextLine {
  std::vector<FontRun> runs;
  AffineMatrix matrix;
};

// Adds one text object per run of each line to the page, in line order and
// within a line in run order, each filled with color at size and starting
// where the previous run's advance ends along the matrix's x axis. first
// object goes to insert_at, the next to insert_at + 1 and so on, or on top
// when the page has fewer objects than that (none: every object on top).
// Each font is subset once, with every character the lines show in it, and
// loaded into the document once (glyph ids kept, as a CID TrueType font);
// the page content is generated once, after the last insertion, and the
// page is closed before returning, so the time grows with the text's length.
// Errors: "FONT_INVALID", "PDFIUM_ERROR" with a description of the step.
// Objects already inserted stay on the page: the caller restores the
// document (the edit protocol does).
Status create_text_lines(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t page,
                         const std::vector<TextLine>& lines, float size, const RgbaBytes& color,
                         std::optional<uint32_t> insert_at);

// The same on a page the caller loaded, which it regenerates and closes:
// the objects are added and the content is left unwritten.
Status add_text_lines(const PdfiumApi& api, FPDF_DOCUMENT document, FPDF_PAGE page, const std::vector<TextLine>& lines,
                      float size, const RgbaBytes& color, std::optional<uint32_t> insert_at);

// Splits the request's text into font runs (system_font_runs) and draws it
// as one line with create_text_lines. Errors: "FONT_UNAVAILABLE",
// "FONT_MISSING_GLYPHS" (nothing changed), then those of create_text_lines.
Status create_text_objects(const PdfiumApi& api, FPDF_DOCUMENT document, const TextObjectsRequest& request);

// The same over a given run list (tests and callers that split text
// themselves).
Status create_text_objects_from_runs(const PdfiumApi& api, FPDF_DOCUMENT document, const TextObjectsRequest& request,
                                     const std::vector<FontRun>& runs);

// None without an object; otherwise whether the object's text as PDFium
// extracts it with the page's text page equals text, both trimmed of white
// space at both ends.
std::optional<bool> text_reads_back(const PdfiumApi& api, FPDF_TEXTPAGE text_page,
                                    std::optional<FPDF_PAGEOBJECT> object, std::string_view text);
