#include "pdf/content/listed_lines.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>

#include "lib/unicode_text.h"
#include "pdf/content/page_census.h"
#include "pdf/content/page_operations.h"
#include "pdf/content/read_pieces.h"
#include "pdf/content/retyped_lines.h"
#include "pdf/content/text_object_info.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/text/text_page_chars.h"

namespace {

// A blank followed by the next character further than this many of its own
// widths may stand for a run of blanks the text page read as one.
constexpr float kRunOfBlanks = 1.6f;
// Points within which two characters share an origin, and within which a
// text's first character starts where the text does.
constexpr float kSameOrigin = 0.01f;
constexpr float kSameStart = 0.1f;

bool is_line_break(char32_t c) { return c == U'\r' || c == U'\n'; }

// The characters the text page takes from each text object (by page object
// index) as it read the page, and which objects may have lost a blank of a
// run: a blank followed by the next character further than a blank's width
// (or a blank the reader put in that stands apart from the next
// character), or a first character that does not stand where its text
// starts, after a blank.
struct PageReading {
  std::vector<std::vector<ReadCharacter>> read;
  std::vector<bool> may_lack_blanks;
};

PageReading read_page(const PdfiumApi& api, FPDF_PAGE page, FPDF_TEXTPAGE text_page) {
  const int count = std::max(api.FPDFPage_CountObjects(page), 0);
  PageReading reading{std::vector<std::vector<ReadCharacter>>(static_cast<size_t>(count)),
                      std::vector<bool>(static_cast<size_t>(count), false)};
  if (!text_page || !api.FPDFText_GetTextObject || !api.FPDFText_GetCharOrigin) return reading;
  std::unordered_map<FPDF_PAGEOBJECT, size_t> index_of;
  for (int i = 0; i < count; ++i) {
    FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(page, i);
    if (object && api.FPDFPageObj_GetType(object) == kFpdfPageObjText) index_of.emplace(object, static_cast<size_t>(i));
  }
  std::vector<float> blank_width(static_cast<size_t>(count), 0);
  bool after_blank = false;
  const int chars = api.FPDFText_CountChars(text_page);
  for (int i = 0; i < chars;) {
    const TextPageChar character = text_page_char(api, text_page, i, chars);
    const int first = i;
    i += character.units;
    const bool blank = character.ch == U' ';
    auto found = index_of.find(api.FPDFText_GetTextObject(text_page, first));
    if (found == index_of.end()) {
      after_blank = blank;
      continue;
    }
    const size_t k = found->second;
    double x = 0, y = 0;
    api.FPDFText_GetCharOrigin(text_page, first, &x, &y);
    const ReadCharacter read{.c = drawn_character(character.ch),
                             .generated = api.FPDFText_IsGenerated(text_page, first) == 1,
                             .x = static_cast<float>(x),
                             .y = static_cast<float>(y)};
    std::vector<ReadCharacter>& own = reading.read[k];
    if (own.empty()) {
      FS_MATRIX m{};
      if (after_blank && api.FPDFPageObj_GetMatrix(found->first, &m) &&
          std::hypot(read.x - m.e, read.y - m.f) > kSameStart) {
        reading.may_lack_blanks[k] = true;
      }
    } else if (own.back().c == U' ' && !blank) {
      const ReadCharacter& last = own.back();
      const float distance = std::hypot(read.x - last.x, read.y - last.y);
      if (last.generated ? distance > kSameOrigin : distance > kRunOfBlanks * blank_width[k] + kSameOrigin) {
        reading.may_lack_blanks[k] = true;
      }
    }
    if (blank && !read.generated) {
      FS_RECTF box{};
      blank_width[k] = api.FPDFText_GetLooseCharBox(text_page, first, &box) ? std::fabs(box.right - box.left) : 0;
    }
    own.push_back(read);
    after_blank = blank;
  }
  return reading;
}

// Whether the object carries this program's mark of a retyped line.
bool marked_as_retyped(const PdfiumApi& api, FPDF_PAGEOBJECT object) {
  static const std::u16string wanted = [] {
    std::u16string name;
    for (char c : kRetypedLineMark.substr(1)) name.push_back(static_cast<char16_t>(c));
    return name;
  }();
  const int marks = api.FPDFPageObj_CountMarks(object);
  for (int m = 0; m < marks; ++m) {
    FPDF_PAGEOBJECTMARK mark = api.FPDFPageObj_GetMark(object, static_cast<unsigned long>(m));
    char16_t name[32] = {};
    unsigned long length = 0;
    if (!mark || !api.FPDFPageObjMark_GetName(mark, name, sizeof name, &length)) continue;
    if (length == (wanted.size() + 1) * sizeof(char16_t) && std::u16string_view(name, wanted.size()) == wanted) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::u32string with_drawn_blanks(std::u32string_view listed, std::u32string_view drawn) {
  std::u32string out;
  size_t i = 0;
  for (size_t j = 0; j < drawn.size();) {
    if (i < listed.size() && listed[i] == drawn[j]) {
      out.push_back(listed[i++]);
      ++j;
    } else if (i < listed.size() && is_line_break(listed[i])) {
      out.push_back(listed[i++]);
    } else if (is_white_space(drawn[j])) {
      out.push_back(drawn[j++]);
    } else {
      return std::u32string(listed);
    }
  }
  for (; i < listed.size(); ++i) {
    if (!is_white_space(listed[i])) return std::u32string(listed);
    out.push_back(listed[i]);
  }
  return out;
}

ListedTexts listed_texts(const PdfiumApi& api, FPDF_PAGE page, FPDF_TEXTPAGE text_page, uint32_t page_index,
                         std::vector<std::string> texts, const std::function<Result<ObjectView>()>& view) {
  ListedTexts listed{.texts = std::move(texts), .lines = {}};
  const PageReading reading = read_page(api, page, text_page);
  const size_t count = reading.read.size();
  bool marked = false;
  for (size_t k = 0; k < count && !marked; ++k) {
    FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(page, static_cast<int>(k));
    marked = !reading.read[k].empty() && marked_as_retyped(api, object);
  }
  if (!marked && std::ranges::none_of(reading.may_lack_blanks, [](bool lacks) { return lacks; })) return listed;
  if (listed.texts.size() != count) return listed;

  auto objects = view();
  if (!objects) return listed;
  PageCensus types(count);
  for (size_t k = 0; k < count; ++k) {
    FPDF_PAGEOBJECT object = api.FPDFPage_GetObject(page, static_cast<int>(k));
    types[k].type = object ? api.FPDFPageObj_GetType(object) : 0;
  }
  // Filled in a copy, kept only when the whole page was read.
  ListedTexts drawn = listed;
  auto read = object_layer_call("PDF_PARSE_FAILED", [&]() -> Result<bool> {
    QPDFObjectHandle page_object = loaded_page_object((*objects)->qpdf(), page_index);
    if (page_object.isNull()) return fail(unsafe_edit_error("the page is missing from the page tree"));
    auto drawing = read_page_drawing(page_object, types);
    if (!drawing) return fail(std::move(drawing.error()));
    const std::vector<RetypedLine> lines = retyped_lines(*drawing);
    // The objects to read: those that may lack blanks and the lines', with
    // every object in their fonts, which tells which codes show a blank.
    std::set<std::string> fonts;
    std::vector<bool> in_line(count, false);
    for (size_t k = 0; k < count; ++k) {
      if (reading.may_lack_blanks[k]) fonts.insert(drawing->objects[k].text_state.font);
    }
    for (const RetypedLine& line : lines) {
      for (size_t k = line.first; k < line.end; ++k) {
        in_line[k] = true;
        fonts.insert(drawing->objects[k].text_state.font);
      }
    }
    std::vector<size_t> indices;
    std::vector<std::vector<ReadCharacter>> characters;
    for (size_t k = 0; k < count; ++k) {
      const DrawnObject& object = drawing->objects[k];
      if (object.kind == DrawnKind::text && fonts.contains(object.text_state.font)) {
        indices.push_back(k);
        characters.push_back(reading.read[k]);
      }
    }
    const std::vector<ReadPieces> pieces = read_object_pieces(*drawing, indices, characters);
    std::vector<const ReadPieces*> pieces_of(count, nullptr);
    for (size_t n = 0; n < indices.size(); ++n) pieces_of[indices[n]] = &pieces[n];

    for (size_t k = 0; k < count; ++k) {
      if (!reading.may_lack_blanks[k] || in_line[k] || !pieces_of[k] || !pieces_of[k]->lined_up) continue;
      drawn.texts[k] = encode_utf8(with_drawn_blanks(decode_utf8(drawn.texts[k]), pieces_text(pieces_of[k]->pieces)));
    }
    for (const RetypedLine& line : lines) {
      std::u32string text;
      ListedLine entry{.first = line.first, .end = line.end, .own = line.first};
      bool own_found = false;
      for (size_t k = line.first; k < line.end; ++k) {
        if (pieces_of[k] && pieces_of[k]->lined_up) {
          text += pieces_text(pieces_of[k]->pieces);
        } else {
          for (const ReadCharacter& c : reading.read[k]) {
            if (c.c != 0) text.push_back(c.c);
          }
        }
        if (!own_found && drawing->objects[k].text_state.font == line.own.font) {
          entry.own = k;
          own_found = true;
        }
        drawn.texts[k].clear();
      }
      drawn.texts[line.first] = encode_utf8(text);
      drawn.lines.push_back(entry);
    }
    return true;
  });
  return read ? drawn : listed;
}
