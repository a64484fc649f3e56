/*
 * Cuts a page's characters into line runs with rectangles, and writes a page as JSON segments or
 * as plain text. For the runs, boxed_line_chars first picks out the characters with a box and
 * line_steps decides where lines start; a second walk over all characters then feeds those
 * decisions to SegmentBuilder. The builder holds at most one open run, and finish comes last
 * because it closes that run and moves the segments out.
 */
#include "pdf/text/text_segments.h"

#include <algorithm>
#include <optional>

#include "pdf/text/line_steps.h"
#include "pdf/text/shown_text.h"
#include "pdf/text/text_find.h"
#include "lib/unicode_text.h"

namespace {

class SegmentBuilder {
 public:
  void line_break() {
    // With CR LF, the CR closes the run and the LF finds none open, so it only marks the same
    // segment again.
    const bool kept = run_ && end_run(true);
    if (!kept && !segments_.empty()) segments_.back().eol = true;
  }

  void boxless(char32_t c) {
    // Outside a run the character is dropped, so a run begins with a character that has a box, and
    // its start is that character's index.
    if (run_) run_->text.push_back(c);
  }

  void boxed(char32_t c, const Rect& box, uint64_t index, BaselineTurn turn, bool starts_line) {
    if (run_ && !starts_line) {
      run_->text.push_back(c);
      run_->rect = union_rect(run_->rect, box);
      return;
    }
    if (run_) end_run(false);
    run_ = TextSegment{std::u32string(1, c), box, index, false, turn};
  }

  std::vector<TextSegment> finish() {
    if (run_) end_run(false);
    return std::move(segments_);
  }

 private:
  // Ends the current run; true when it was kept.
  bool end_run(bool eol) {
    TextSegment run = std::move(*run_);
    // A moved-from optional still holds a value, so without the reset run_ would go on looking
    // like an open run.
    run_.reset();
    if (run.rect.empty() || is_blank(run.text)) return false;
    // PDFium puts no line break after a hyphen that breaks a word at a line
    // end; the line ends there all the same.
    run.eol = eol || is_line_end_hyphen(run.text.back());
    segments_.push_back(std::move(run));
    return true;
  }

  std::optional<TextSegment> run_;
  std::vector<TextSegment> segments_;
};

bool is_line_break(char32_t c) { return c == U'\r' || c == U'\n'; }

// The characters with a box, as the line rule sees them.
std::vector<LineChar> boxed_line_chars(const PageText& text) {
  std::vector<LineChar> chars;
  bool after_break = false;
  for (size_t i = 0; i < text.chars.size(); ++i) {
    if (is_line_break(text.chars[i])) {
      after_break = true;
    } else if (!text.boxes[i].empty()) {
      const BaselineTurn turn = text.turn(i);
      chars.push_back({upright_box(text.boxes[i], turn), turn,
                       strong_direction(text.chars[i]) == StrongDirection::right_to_left, after_break});
      // Only a character with a box clears the flag, so box-less characters after a break do not
      // hide it from the next line's first box.
      after_break = false;
    }
  }
  return chars;
}

constexpr LineLimits kSegmentLimits{.back_step = 0.5f, .back_of_taller = false};

}  // namespace

std::vector<TextSegment> page_text_segments(const PageText& text) {
  const std::vector<LineStep> steps = line_steps(boxed_line_chars(text), kSegmentLimits);
  SegmentBuilder builder;
  // Position in steps, which is read as one entry per character with a box. The tests below must
  // pick the same characters as boxed_line_chars, line breaks first and empty boxes next, or the
  // line starts shift to other characters.
  size_t boxed = 0;
  for (size_t i = 0; i < text.chars.size(); ++i) {
    const char32_t c = text.chars[i];
    if (is_line_break(c)) {
      builder.line_break();
    } else if (text.boxes[i].empty()) {
      builder.boxless(c);
    } else {
      builder.boxed(c, text.boxes[i], i, text.turn(i), steps[boxed++].starts_line);
    }
  }
  return builder.finish();
}

Json page_segments_json(uint32_t page, const std::vector<TextSegment>& segments) {
  Json list = Json::array();
  for (const TextSegment& segment : segments) {
    Json item = Json::object();
    item["text"] = encode_utf8(shown_text(segment.text));
    item["x"] = json_f32(segment.rect.x);
    item["y"] = json_f32(segment.rect.y);
    item["w"] = json_f32(segment.rect.w);
    item["h"] = json_f32(segment.rect.h);
    item["start"] = segment.start;
    item["eol"] = segment.eol;
    if (segment.turn % 4 != 0) item["rotation"] = 90 * (segment.turn % 4);
    list.push_back(std::move(item));
  }
  Json result = Json::object();
  result["page"] = page;
  result["segments"] = std::move(list);
  return result;
}

std::string page_plain_text(const PageText& text) {
  std::string out;
  out.reserve(text.chars.size());
  for (char32_t c : text.chars) {
    // CR LF thus comes out as one LF, and a CR on its own leaves nothing.
    if (c == U'\n') {
      out.push_back('\n');
    } else if (c != U'\r') {
      append_utf8(out, shown_char(c));
    }
  }
  return out;
}
