/*
 * Takes a snapshot of a page's objects and compares two such snapshots to tell whether an edit
 * touched anything it should not have. A census holds one entry per page object in PDFium's order,
 * so positions in it are page object indices. Text is the costly part: the readers first switch
 * off the objects nobody asked about, load one text page, and hand each character to the object it
 * came from. The comparison pairs the objects around the edited range by position and reports the
 * first that differs.
 */
#include "pdf/content/page_census.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "lib/unicode_text.h"
#include "pdf/content/content_page.h"
#include "pdf/content/text_object_info.h"
#include "pdf/text/pdfium_text_page.h"
#include "pdf/text/text_page_chars.h"

namespace {

constexpr float kBoundsTolerance = 0.05f;

std::optional<std::array<float, 4>> object_bounds(const PdfiumApi& api, FPDF_PAGEOBJECT object) {
  float left = 0, bottom = 0, right = 0, top = 0;
  if (!api.FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top)) return std::nullopt;
  return std::array<float, 4>{left, bottom, right, top};
}

// While it lives, the page's objects outside the texts asked for are
// inactive, so a text page of the page reads only those (a text page of
// every object costs as much as the page's parse). Their state comes back
// when it ends; without the engine function every object stays active.
class OnlyAskedTextsActive {
 public:
  // asked(index): whether the object at a page object index is read.
  template <class Asked>
  OnlyAskedTextsActive(const PdfiumApi& api, FPDF_PAGE page, int count, Asked asked) : api_(api) {
    // Without the function inactive_ stays empty, so the destructor has nothing to call it for.
    if (!api.FPDFPageObj_SetIsActive) return;
    for (int i = 0; i < count; ++i) {
      if (asked(static_cast<size_t>(i))) continue;
      FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(page, i);
      // Only objects that were really switched off are recorded, and the destructor switches on
      // just those. It uses their handles, so the page must outlive this guard.
      if (object && api.FPDFPageObj_SetIsActive(object, false)) inactive_.push_back(object);
    }
  }
  ~OnlyAskedTextsActive() {
    for (FPDF_PAGEOBJECT object : inactive_) api_.FPDFPageObj_SetIsActive(object, true);
  }
  OnlyAskedTextsActive(const OnlyAskedTextsActive&) = delete;
  OnlyAskedTextsActive& operator=(const OnlyAskedTextsActive&) = delete;

 private:
  const PdfiumApi& api_;
  std::vector<FPDF_PAGEOBJECT> inactive_;
};

bool in_range(CensusTexts texts, size_t index) { return index >= texts.first && index < texts.end; }

bool near(float a, float b) { return std::fabs(a - b) <= kBoundsTolerance + 1e-5f * std::fabs(a); }

}  // namespace

// The page closes on return; the census holds values rather than object handles, so it stays
// usable.
Result<PageCensus> page_census(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t page, CensusTexts texts) {
  auto loaded = load_content_page(api, document, page);
  if (!loaded) return fail(std::move(loaded.error()));
  return loaded_page_census(api, loaded->get(), texts);
}

namespace {

// The texts of the page's text objects whose page object index asked
// holds (empty for the others), read with one text page of those objects
// alone: each character goes to the object PDFium took it from, and the
// blanks and line ends the text page puts between objects go to none, so
// an object's text does not change with its neighbours. Without the
// engine's character-to-object function, each object's own text instead.
template <class Asked>
std::vector<std::string> asked_texts(const PdfiumApi& api, FPDF_PAGE page, Asked asked) {
  const int count = std::max(api.FPDFPage_CountObjects(page), 0);
  std::vector<std::string> texts(static_cast<size_t>(count));
  std::unordered_map<FPDF_PAGEOBJECT, size_t> index_of;
  for (int i = 0; i < count; ++i) {
    FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(page, i);
    if (object && asked(static_cast<size_t>(i)) && api.FPDFPageObj_GetType(object) == kFpdfPageObjText) {
      index_of.emplace(object, static_cast<size_t>(i));
    }
  }
  // With no text among the asked objects, as for an empty range, the page is spared both the
  // switching off and the text page.
  if (index_of.empty()) return texts;
  // Must come before the text page is loaded, which reads the objects active at that moment. Being
  // declared first, it also ends last, after the text page has closed.
  OnlyAskedTextsActive only_asked(api, page, count, asked);
  PdfiumTextPage text_page(api, api.FPDFText_LoadPage(page));
  if (!text_page) return texts;
  if (!api.FPDFText_GetTextObject) {
    for (const auto& [object, index] : index_of) texts[index] = text_object_text(api, text_page.get(), object);
    return texts;
  }
  const int chars = api.FPDFText_CountChars(text_page.get());
  // A character can take more than one index of the text page, so the step is read.units and not
  // one.
  for (int i = 0; i < chars;) {
    const TextPageChar read = text_page_char(api, text_page.get(), i, chars);
    auto found = index_of.find(api.FPDFText_GetTextObject(text_page.get(), i));
    if (found != index_of.end()) append_utf8(texts[found->second], read.ch);
    i += read.units;
  }
  return texts;
}

}  // namespace

// An object PDFium cannot return still gets a default entry; leaving it out would shift the index
// of every later one.
PageCensus loaded_page_census(const PdfiumApi& api, FPDF_PAGE page, CensusTexts texts) {
  PageCensus census;
  const int count = api.FPDFPage_CountObjects(page);
  std::vector<std::string> read = asked_texts(api, page, [texts](size_t k) { return in_range(texts, k); });
  for (int i = 0; i < count; ++i) {
    FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(page, i);
    CensusEntry entry;
    if (object) {
      entry.type = api.FPDFPageObj_GetType(object);
      entry.bounds = object_bounds(api, object);
      entry.fill = page_object_fill(api, object);
      if (static_cast<size_t>(i) < read.size()) entry.text = std::move(read[static_cast<size_t>(i)]);
    }
    census.push_back(std::move(entry));
  }
  return census;
}

// The texts are joined in page object order, which need not be the order in which the text page
// reads them.
std::u32string objects_characters(const PdfiumApi& api, FPDF_PAGE page, size_t first, size_t end) {
  std::u32string characters;
  for (const std::string& text : asked_texts(api, page, [&](size_t k) { return k >= first && k < end; })) {
    characters += decode_utf8(text);
  }
  return characters;
}

// The indices must be ascending for the binary search and free of repeats, since each text is
// moved out once. The result follows indices position by position, with an empty string for an
// index past the page's end or an object that is not a text.
std::vector<std::string> objects_texts(const PdfiumApi& api, FPDF_PAGE page, const std::vector<size_t>& indices) {
  std::vector<std::string> read =
      asked_texts(api, page, [&](size_t k) { return std::ranges::binary_search(indices, k); });
  std::vector<std::string> texts;
  for (size_t index : indices) texts.push_back(index < read.size() ? std::move(read[index]) : std::string());
  return texts;
}

// Needs ascending indices too. Each index has its own slot in the result, which stays empty when
// the object is not a text, the index is out of range or the engine lacks the functions.
std::vector<std::vector<ReadCharacter>> objects_read_characters(const PdfiumApi& api, FPDF_PAGE page,
                                                                const std::vector<size_t>& indices) {
  const int count = std::max(api.FPDFPage_CountObjects(page), 0);
  std::vector<std::vector<ReadCharacter>> read(indices.size());
  if (!api.FPDFText_GetTextObject || !api.FPDFText_GetCharOrigin) return read;
  std::unordered_map<FPDF_PAGEOBJECT, size_t> slot_of;
  for (size_t k = 0; k < indices.size(); ++k) {
    if (indices[k] >= static_cast<size_t>(count)) continue;
    FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(page, static_cast<int>(indices[k]));
    if (object && api.FPDFPageObj_GetType(object) == kFpdfPageObjText) slot_of.emplace(object, k);
  }
  if (slot_of.empty()) return read;
  OnlyAskedTextsActive only_asked(api, page, count, [&](size_t k) { return std::ranges::binary_search(indices, k); });
  PdfiumTextPage text_page(api, api.FPDFText_LoadPage(page));
  if (!text_page) return read;
  const int chars = api.FPDFText_CountChars(text_page.get());
  for (int i = 0; i < chars;) {
    const TextPageChar character = text_page_char(api, text_page.get(), i, chars);
    // The index is kept because i moves on before the lookups, so that the continue below cannot
    // stall the loop.
    const int first = i;
    i += character.units;
    auto found = slot_of.find(api.FPDFText_GetTextObject(text_page.get(), first));
    if (found == slot_of.end()) continue;
    double x = 0, y = 0;
    api.FPDFText_GetCharOrigin(text_page.get(), first, &x, &y);
    read[found->second].push_back(
        {.c = drawn_character(character.ch),
         .generated = api.FPDFText_IsGenerated(text_page.get(), first) == 1,
         .x = static_cast<float>(x),
         .y = static_cast<float>(y)});
  }
  return read;
}

// Colours must match exactly, while bounds may differ by the tolerance. Texts count only if both
// censuses read them; with none read they are empty on both sides.
bool same_object(const CensusEntry& before, const CensusEntry& after) {
  if (before.type != after.type || before.text != after.text) return false;
  if (before.fill.has_value() != after.fill.has_value()) return false;
  if (before.fill && !(before.fill->r == after.fill->r && before.fill->g == after.fill->g &&
                       before.fill->b == after.fill->b && before.fill->a == after.fill->a)) {
    return false;
  }
  if (before.bounds.has_value() != after.bounds.has_value()) return false;
  if (!before.bounds) return true;
  for (size_t k = 0; k < 4; ++k) {
    if (!near((*before.bounds)[k], (*after.bounds)[k])) return false;
  }
  return true;
}

Status check_untouched_objects(const PageCensus& before, const PageCensus& after, size_t changed_at,
                               size_t removed) {
  // These checks keep the unsigned subtractions below from wrapping and every j inside after.
  if (changed_at > before.size() || changed_at + removed > before.size() ||
      after.size() + removed < before.size()) {
    return fail(unsafe_edit_error("objects of the page would be lost"));
  }
  const size_t added = after.size() + removed - before.size();
  for (size_t i = 0; i < before.size(); ++i) {
    if (i >= changed_at && i < changed_at + removed) continue;
    // Objects behind the edited range shift by what was added less what was removed. With 5
    // before, 6 after and 1 removed at 2, added is 2 and object 3 is compared with 3 - 1 + 2 = 4.
    const size_t j = i < changed_at ? i : i - removed + added;
    if (!same_object(before[i], after[j])) {
      return fail(unsafe_edit_error("object " + std::to_string(i) + " of the page would change"));
    }
  }
  return {};
}

// The open document's census is tried first since it costs nothing more. If it does not match, the
// unchanged document is read afresh, so that a difference in how the two are read is not blamed on
// the edit. The first error is dropped and compare may run twice, so it must not carry state from
// one run to the next.
Status compared_with_page_before(const PageCensus& open_census, const PdfiumDocument& unchanged, uint32_t page,
                                 const std::function<Status(const PageCensus& before)>& compare) {
  if (compare(open_census)) return {};
  auto fresh = page_census(unchanged.api(), unchanged.get(), page, CensusTexts::none());
  if (!fresh) return fail(std::move(fresh.error()));
  return compare(*fresh);
}

// The reason lands inside parentheses in mid-sentence, so callers pass a lower-case clause without
// a full stop.
CommandError unsafe_edit_error(const std::string& why) {
  return error_with_message("CONTENT_EDIT_UNSAFE",
                            "The page cannot be changed this way without changing other content (" + why +
                                "); nothing was changed");
}
