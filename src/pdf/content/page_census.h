#pragma once
// What PDFium shows of each object of a page (type, bounds, text, fill
// colour), to check that an edit left every object the person did not
// touch as it was. Engine thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/command_error.h"
#include "pdf/content/content_inputs.h"
#include "pdf/content/read_character.h"
#include "pdf/document/pdfium_document.h"

struct CensusEntry {
  int type = 0;
  // Page space: left, bottom, right, top; none when PDFium gives no bounds.
  std::optional<std::array<float, 4>> bounds;
  // Text objects whose text was asked for: the characters PDFium takes
  // from the object, without the blanks it puts between objects.
  std::string text;
  std::optional<RgbaBytes> fill;
};

using PageCensus = std::vector<CensusEntry>;

// The objects whose text a census reads, by index: [first, end). Reading
// text costs a text page of the whole page.
struct CensusTexts {
  size_t first = 0;
  size_t end = SIZE_MAX;
  static CensusTexts none() { return {0, 0}; }
};

// Every object of the page in page object order, with the texts asked
// for; "PDFIUM_ERROR" when the page cannot be loaded.
Result<PageCensus> page_census(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t page,
                               CensusTexts texts = {});

// The same of a page already loaded.
PageCensus loaded_page_census(const PdfiumApi& api, FPDF_PAGE page, CensusTexts texts = {});

// The characters a reader takes from the text objects [first, end) of a
// loaded page, object by object, as a text page of those objects alone
// reads them (without the blanks and line ends it puts between objects).
std::u32string objects_characters(const PdfiumApi& api, FPDF_PAGE page, size_t first, size_t end);

// The texts of the text objects at indices (ascending page object indices)
// of a loaded page, read as a census reads them; empty for an index that
// holds no text object.
std::vector<std::string> objects_texts(const PdfiumApi& api, FPDF_PAGE page, const std::vector<size_t>& indices);

// The characters a reader takes from each text object at indices
// (ascending page object indices) of a loaded page, as a census reads them,
// each as drawn (drawn_character), with the blanks it generates inside the
// object and where each glyph starts; empty for an index that holds no
// text object, and for every index when the engine cannot tell which object
// a character came from.
std::vector<std::vector<ReadCharacter>> objects_read_characters(const PdfiumApi& api, FPDF_PAGE page,
                                                                const std::vector<size_t>& indices);

// Same type, text and fill colour, and bounds within 0.05 points.
bool same_object(const CensusEntry& before, const CensusEntry& after);

// "CONTENT_EDIT_UNSAFE" unless every object of before outside
// [changed_at, changed_at + removed) is in after, in the same order, equal
// (same_object), with whatever the edit added standing where the removed
// ones stood: at changed_at, or at the end when changed_at is before's size.
Status check_untouched_objects(const PageCensus& before, const PageCensus& after, size_t changed_at,
                               size_t removed);

// compare's answer for the page as it was: first for open_census, the
// open document's census of the page taken for the edit, and only when
// that refuses, for the page of the snapshot opened afresh (unchanged),
// whose answer then stands. After a render, the open document can measure
// a font PDFium stands in for otherwise than a document opened now; the
// open census is tried first because it is at hand, the fresh one costs a
// parse of the page. Errors also: reading the fresh page.
Status compared_with_page_before(const PageCensus& open_census, const PdfiumDocument& unchanged, uint32_t page,
                                 const std::function<Status(const PageCensus& before)>& compare);

// The refusal of an edit that would change what it was not asked to.
CommandError unsafe_edit_error(const std::string& why);
