#include "pdf/convert/layout/build_page_layout.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <optional>

#include "lib/rounding.h"
#include "lib/unicode_text.h"
#include "pdf/convert/layout/font_names.h"
#include "pdf/ocr/word_layout.h"
#include "pdf/text/line_steps.h"
#include "pdf/text/shown_text.h"
#include "pdf/text/text_find.h"

namespace {

using FontName = std::optional<std::string>;

struct SizeCount {
  float size;
  uint64_t count;
};

struct Line {
  std::vector<TextSpan> spans;
  // In the upright frame of the line's baseline (upright_box).
  Rect bbox;
  float size = 10;
  float bold_ratio = 0;
  BaselineTurn turn = 0;
  // The direction of the line's first strong character: a right-to-left
  // line is aligned on its right end.
  StrongDirection direction = StrongDirection::none;
  // While the line is open:
  std::vector<SizeCount> histogram;
  uint64_t bold_glyphs = 0;
  uint64_t glyphs = 0;
  bool pending_space = false;
};

struct Paragraph {
  std::vector<TextSpan> spans;
  // In the upright frame of its lines' baseline.
  Rect bbox;
  uint64_t line_count = 1;
  float size = 0;
  Line last_line;
  float widest = 0;
  std::vector<Rect> line_boxes;
};

// Half away from zero, to the nearest half point.
float round_to_half(float size) { return saturate_to_f32(std::round(2.0 * size) / 2.0); }

bool same_style(const TextSpan& span, float size, bool bold, bool italic, const FontName& font) {
  return span.size == size && span.bold == bold && span.italic == italic && span.font == font;
}

void push_glyph(Line& line, char32_t ch, bool bold, bool italic, const FontName& font, float size) {
  if (ch == U' ') {
    if (!line.spans.empty()) line.spans.back().text += ' ';
    return;
  }
  if (line.spans.empty() || !same_style(line.spans.back(), size, bold, italic, font)) {
    line.spans.push_back(TextSpan{.text = {}, .font = font, .size = size, .bold = bold, .italic = italic});
  }
  append_utf8(line.spans.back().text, ch);
}

std::string trim_end(std::string_view text) {
  std::u32string chars = decode_utf8(text);
  while (!chars.empty() && is_white_space(chars.back())) chars.pop_back();
  return encode_utf8(chars);
}

void finish_line(std::optional<Line>& open, std::vector<Line>& lines) {
  if (!open) return;
  Line line = std::move(*open);
  open.reset();
  if (!line.spans.empty()) line.spans.back().text = trim_end(line.spans.back().text);
  std::erase_if(line.spans, [](const TextSpan& span) { return span.text.empty(); });
  if (line.glyphs == 0 || line.spans.empty()) return;
  const SizeCount* dominant = nullptr;
  for (const SizeCount& entry : line.histogram) {
    if (!dominant || entry.count >= dominant->count) dominant = &entry;
  }
  line.size = dominant ? dominant->size : 10.0f;
  line.bold_ratio = static_cast<float>(static_cast<double>(line.bold_glyphs) / static_cast<double>(line.glyphs));
  lines.push_back(std::move(line));
}

bool is_layout_space(char32_t ch) { return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20 || is_white_space(ch); }

bool is_control(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || ch == 0xFFFE || ch == 0xFFFF; }

const FontName kNoFont;

// How far back a glyph may sit and still continue its line: 0.6 of the
// taller of it and the glyph before.
constexpr LineLimits kLayoutLimits{.back_step = 0.6f, .back_of_taller = true};

// The character a glyph shows: PDFium marks a hyphen that breaks a word at
// a line end with a control character, but the hyphen is what is drawn.
char32_t drawn_char(const LayoutGlyph& glyph) { return is_line_end_hyphen(glyph.ch) ? U'-' : glyph.ch; }

// A glyph that forms lines: one with a box that is neither white space nor
// a control character.
bool takes_part(const LayoutGlyph& glyph) {
  const char32_t ch = drawn_char(glyph);
  return glyph.rect.w > 0 && glyph.rect.h > 0 && !is_layout_space(ch) && !is_control(ch);
}

std::vector<LineStep> glyph_line_steps(const PageContent& content) {
  std::vector<LineChar> chars;
  bool after_break = false;
  for (const LayoutGlyph& glyph : content.glyphs) {
    if (glyph.ch == U'\n' || glyph.ch == U'\r') {
      after_break = true;
    } else if (takes_part(glyph)) {
      chars.push_back({upright_box(glyph.rect, glyph.turn), glyph.turn,
                       strong_direction(glyph.ch) == StrongDirection::right_to_left, after_break});
      after_break = false;
    }
  }
  return line_steps(chars, kLayoutLimits);
}

std::vector<Line> build_lines(const PageContent& content, const std::vector<FontName>& families) {
  const std::vector<LineStep> steps = glyph_line_steps(content);
  size_t step_index = 0;
  std::vector<Line> lines;
  std::optional<Line> open;
  for (const LayoutGlyph& glyph : content.glyphs) {
    const char32_t ch = drawn_char(glyph);
    if (ch == U'\n' || ch == U'\r') {
      finish_line(open, lines);
      continue;
    }
    if (!(glyph.rect.w > 0) || !(glyph.rect.h > 0) || is_layout_space(ch)) {
      if (open) open->pending_space = true;
      continue;
    }
    if (is_control(ch)) continue;
    const LineStep step = steps[step_index++];
    const Rect box = upright_box(glyph.rect, glyph.turn);
    const float size = round_to_half(glyph.size > 0 ? glyph.size : box.h);
    const FontName& font = glyph.font < families.size() ? families[glyph.font] : kNoFont;

    float gap = 0;
    if (open && !step.starts_line) {
      gap = step.gap;
    } else {
      finish_line(open, lines);
      open.emplace();
      open->bbox = box;
      open->turn = glyph.turn;
    }
    Line& line = *open;
    if (line.glyphs > 0 && !line.spans.empty() && !line.spans.back().text.ends_with(' ') &&
        (gap > 0.2f * size || line.pending_space)) {
      push_glyph(line, U' ', glyph.bold, glyph.italic, font, size);
    }
    line.pending_space = false;
    push_glyph(line, ch, glyph.bold, glyph.italic, font, size);
    if (line.direction == StrongDirection::none) line.direction = strong_direction(ch);
    line.bbox = union_rect(line.bbox, box);
    auto entry = std::ranges::find_if(line.histogram, [&](const SizeCount& e) { return e.size == size; });
    if (entry == line.histogram.end()) line.histogram.push_back({size, 1});
    else ++entry->count;
    ++line.glyphs;
    if (glyph.bold) ++line.bold_glyphs;
  }
  finish_line(open, lines);
  return lines;
}

std::string joined_text(const std::vector<TextSpan>& spans) {
  std::string text;
  for (const TextSpan& span : spans) text += span.text;
  return trim_end(text);
}

char32_t last_char(std::string_view text) {
  const std::u32string chars = decode_utf8(text);
  return chars.empty() ? U' ' : chars.back();
}

char32_t first_char(std::string_view text) {
  const std::u32string chars = decode_utf8(text);
  return chars.empty() ? U' ' : chars.front();
}

bool ends_sentence(char32_t c) {
  constexpr std::u32string_view kEnds = U".!?:\u3002\uFF01\uFF1F\u201D\"";
  return kEnds.find(c) != kEnds.npos;
}

bool is_right_to_left(const Line& line) { return line.direction == StrongDirection::right_to_left; }

// The end a line starts from: its left end, or its right end when it and the
// line it follows are right-to-left.
float line_start(const Line& line, bool right_to_left) {
  return right_to_left ? line.bbox.x + line.bbox.w : line.bbox.x;
}

bool joins_paragraph(const Paragraph& paragraph, const Line& next) {
  const Line& last = paragraph.last_line;
  if (next.turn != last.turn) return false;
  const bool last_is_short = 0.6f * paragraph.widest > last.bbox.w;
  if (last_is_short && ends_sentence(last_char(joined_text(last.spans)))) return false;
  const bool right_to_left = is_right_to_left(last) && is_right_to_left(next);
  if (!(std::abs(line_start(next, right_to_left) - line_start(last, right_to_left)) < 3.0f * paragraph.size)) {
    return false;
  }
  const float gap = next.bbox.y - (last.bbox.y + last.bbox.h);
  if (!(gap > -0.3f * paragraph.size && gap < 0.75f * paragraph.size)) return false;
  if (!(std::abs(next.size - paragraph.size) <= 0.15f * std::max(paragraph.size, 1.0f))) return false;
  return (next.bold_ratio >= 0.5f) == (last.bold_ratio >= 0.5f);
}

void remove_last_char(std::string& text) {
  std::u32string chars = decode_utf8(text);
  if (!chars.empty()) chars.pop_back();
  text = encode_utf8(chars);
}

// A hyphen a line can end in to break a word: the hyphen-minus, the soft
// hyphen and the hyphen.
bool is_break_hyphen(char32_t c) { return c == U'-' || c == 0x00AD || c == 0x2010; }

// Lines join with a blank, except where a word runs on: a word broken by a
// hyphen loses the hyphen when a lower-case letter follows (com- and pile
// give compile) or the word is in capitals (COPY- and RIGHT give
// COPYRIGHT), a hyphen of the word itself stays without a blank (Just-in-
// and Time give Just-in-Time), and CJK text runs on without one.
void join_paragraph(Paragraph& paragraph, Line next) {
  const std::u32string last = decode_utf8(joined_text(paragraph.last_line.spans));
  const char32_t a = last.empty() ? U' ' : last.back();
  const char32_t before_a = last.size() < 2 ? U' ' : last[last.size() - 2];
  const char32_t b = first_char(joined_text(next.spans));
  std::string& tail = paragraph.spans.back().text;
  if (is_break_hyphen(a) && hyphen_only_breaks_word(before_a, b)) {
    remove_last_char(tail);
  } else if (is_break_hyphen(a) && is_word_char(before_a) && is_word_char(b)) {
    // The hyphen joins the two parts of the word.
  } else if (!(is_cjk(a) && is_cjk(b))) {
    tail += ' ';
  }
  for (const TextSpan& span : next.spans) {
    TextSpan& last = paragraph.spans.back();
    if (same_style(last, span.size, span.bold, span.italic, span.font)) last.text += span.text;
    else paragraph.spans.push_back(span);
  }
  paragraph.bbox = union_rect(paragraph.bbox, next.bbox);
  ++paragraph.line_count;
  paragraph.widest = std::max(paragraph.widest, next.bbox.w);
  paragraph.line_boxes.push_back(next.bbox);
  paragraph.last_line = std::move(next);
}

std::vector<Paragraph> build_paragraphs(std::vector<Line> lines) {
  std::vector<Paragraph> paragraphs;
  for (Line& line : lines) {
    if (!paragraphs.empty() && joins_paragraph(paragraphs.back(), line)) {
      join_paragraph(paragraphs.back(), std::move(line));
      continue;
    }
    Paragraph paragraph;
    paragraph.spans = line.spans;
    paragraph.bbox = line.bbox;
    paragraph.size = line.size;
    paragraph.widest = line.bbox.w;
    paragraph.line_boxes = {line.bbox};
    paragraph.last_line = std::move(line);
    paragraphs.push_back(std::move(paragraph));
  }
  return paragraphs;
}

// Every line starts well inside the page, its middle sits near the page's
// middle and its left and right margins are nearly equal; measured across
// the page as its lines run (page is the page's rectangle in their frame).
bool is_centred(const Paragraph& paragraph, const Rect& page) {
  const float w = page.w;
  return std::ranges::all_of(paragraph.line_boxes, [&page, w](const Rect& line) {
    const float x = line.x - page.x;
    return x > 0.18f * w && std::abs(x + line.w / 2 - w / 2) < 0.03f * w &&
           std::abs(x - (w - (x + line.w))) < 0.06f * w;
  });
}

// The turn most glyphs of the page have (the smaller turn on a tie): the
// direction the page is read in.
BaselineTurn reading_turn(const std::vector<Line>& lines) {
  uint64_t counts[4] = {};
  for (const Line& line : lines) counts[line.turn % 4] += line.glyphs;
  return static_cast<BaselineTurn>(std::ranges::max_element(counts) - counts);
}

// A rectangle of the upright frame of turn, placed in the page as it is
// read: the page turned by reading, with its top left corner at the origin.
Rect as_read(const Rect& upright, BaselineTurn turn, BaselineTurn reading, const Rect& page) {
  Rect rect = upright_box(view_box(upright, turn), reading);
  rect.x -= page.x;
  rect.y -= page.y;
  return rect;
}

}  // namespace

PageLayout build_page_layout(const PageContent& content) {
  std::vector<FontName> families;
  families.reserve(content.fonts.size());
  for (const std::string& name : content.fonts) {
    std::string family = font_family_name(name);
    families.push_back(family.empty() ? FontName{} : FontName{std::move(family)});
  }

  std::vector<Line> lines = build_lines(content, families);
  const BaselineTurn reading = reading_turn(lines);
  const Rect view_page{0, 0, content.width, content.height};
  const Rect page = upright_box(view_page, reading);

  std::vector<PagePicture> images;
  images.reserve(content.images.size());
  for (const ExtractedImage& image : content.images) {
    images.push_back({.png = image.png,
                      .rect = as_read(image.rect, 0, reading, page),
                      .width = image.width,
                      .height = image.height});
  }
  std::ranges::stable_sort(images, [](const PagePicture& a, const PagePicture& b) {
    return std::strong_order(a.rect.y, b.rect.y) < 0;
  });

  PageLayout layout;
  layout.width = page.w;
  layout.height = page.h;
  std::vector<bool> emitted(images.size(), false);
  for (Paragraph& paragraph : build_paragraphs(std::move(lines))) {
    const BaselineTurn turn = paragraph.last_line.turn;
    const Rect bbox = as_read(paragraph.bbox, turn, reading, page);
    for (size_t i = 0; i < images.size(); ++i) {
      if (!emitted[i] && images[i].rect.y <= bbox.y) {
        layout.items.emplace_back(images[i]);
        emitted[i] = true;
      }
    }
    const bool centred = is_centred(paragraph, upright_box(view_page, turn));
    layout.items.emplace_back(TextBlock{.spans = std::move(paragraph.spans),
                                        .bbox = bbox,
                                        .line_count = paragraph.line_count,
                                        .size = paragraph.size,
                                        .centred = centred});
  }
  for (size_t i = 0; i < images.size(); ++i) {
    if (!emitted[i]) layout.items.emplace_back(std::move(images[i]));
  }
  return layout;
}
