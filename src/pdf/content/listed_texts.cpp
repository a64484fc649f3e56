#include "pdf/content/listed_texts.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "lib/unicode_text.h"
#include "pdf/content/text_object_info.h"

namespace {

// What PDFium has gathered of one object's text so far while going through
// the page's characters in order (the state of its own walk for the object).
struct ObjectWalk {
  std::u16string text;
  double line_y = 0;              // where the last line break was taken
  bool after_own = false;         // the last character seen was the object's
  bool after_other = false;       // a character other than a blank came since
  int last = -1;                  // the index of the object's last character
};

// The characters from `from` to before `to`, all of other objects, as they
// change the walk: the first of them, a blank, ends the object's text with
// a blank; any other character than a blank among them calls for a line
// break before the object's next character on another line.
// not_blank_before[k] counts the characters before k that are not blanks.
void pass_others(ObjectWalk& walk, int from, int to, const std::vector<int>& not_blank_before,
                 const std::vector<char32_t>& unicode) {
  if (from >= to) return;
  if (walk.after_own && unicode[static_cast<size_t>(from)] == U' ') walk.text.push_back(u' ');
  walk.after_own = false;
  if (not_blank_before[static_cast<size_t>(to)] > not_blank_before[static_cast<size_t>(from)]) walk.after_other = true;
}

std::string utf8_of(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return utf16le_to_utf8(bytes).value_or(std::string());
}

}  // namespace

std::vector<std::string> page_object_texts(const PdfiumApi& api, FPDF_PAGE page, FPDF_TEXTPAGE text_page) {
  const int count = std::max(api.FPDFPage_CountObjects(page), 0);
  std::vector<std::string> texts(static_cast<size_t>(count));
  std::unordered_map<FPDF_PAGEOBJECT, size_t> index_of;
  for (int i = 0; i < count; ++i) {
    FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(page, i);
    if (object && api.FPDFPageObj_GetType(object) == kFpdfPageObjText) index_of.emplace(object, static_cast<size_t>(i));
  }
  if (index_of.empty() || !text_page) return texts;
  if (!api.FPDFText_GetTextObject || !api.FPDFText_GetCharOrigin) {
    for (const auto& [object, index] : index_of) texts[index] = text_object_text(api, text_page, object);
    return texts;
  }
  const int chars = std::max(api.FPDFText_CountChars(text_page), 0);
  std::vector<char32_t> unicode(static_cast<size_t>(chars));
  std::vector<int> not_blank_before(static_cast<size_t>(chars) + 1, 0);
  for (int i = 0; i < chars; ++i) {
    unicode[static_cast<size_t>(i)] = static_cast<char32_t>(api.FPDFText_GetUnicode(text_page, i));
    not_blank_before[static_cast<size_t>(i) + 1] =
        not_blank_before[static_cast<size_t>(i)] + (unicode[static_cast<size_t>(i)] != U' ' ? 1 : 0);
  }
  std::vector<ObjectWalk> walks(static_cast<size_t>(count));
  for (int i = 0; i < chars; ++i) {
    auto found = index_of.find(api.FPDFText_GetTextObject(text_page, i));
    if (found == index_of.end()) continue;
    ObjectWalk& walk = walks[found->second];
    pass_others(walk, walk.last + 1, i, not_blank_before, unicode);
    double x = 0, y = 0;
    api.FPDFText_GetCharOrigin(text_page, i, &x, &y);
    if (std::fabs(walk.line_y - y) > 0 && !walk.after_own && walk.after_other) {
      walk.line_y = y;
      if (!walk.text.empty()) walk.text += u"\r\n";
    }
    walk.after_own = true;
    walk.after_other = false;
    if (unicode[static_cast<size_t>(i)] != 0) append_utf16(walk.text, unicode[static_cast<size_t>(i)]);
    walk.last = i;
  }
  for (size_t k = 0; k < walks.size(); ++k) {
    if (walks[k].last < 0) continue;
    pass_others(walks[k], walks[k].last + 1, chars, not_blank_before, unicode);
    texts[k] = drawn_utf8_text(utf8_of(walks[k].text));
  }
  return texts;
}
