#include "pdf/text/text_segments.h"

#include <algorithm>
#include <optional>

#include "pdf/text/shown_text.h"
#include "pdf/text/text_find.h"
#include "lib/unicode_text.h"

namespace {

struct Run {
  TextSegment segment;
  Rect last;
};

bool joins(const Run& run, const Rect& box) {
  const Rect& rect = run.segment.rect;
  const float smaller = std::min(rect.h, box.h);
  if (!(smaller > 0)) return false;
  const float overlap =
      std::max(0.0f, (std::min(rect.y + rect.h, box.y + box.h) - std::max(rect.y, box.y)) / smaller);
  if (!(overlap >= 0.5f)) return false;
  const float gap = box.x - (run.last.x + run.last.w);
  return gap > -0.5f * run.last.h && gap < 3.0f * std::max(rect.h, box.h);
}

class SegmentBuilder {
 public:
  void line_break() {
    const bool kept = run_ && end_run(true);
    if (!kept && !segments_.empty()) segments_.back().eol = true;
  }

  void boxless(char32_t c) {
    if (run_) run_->segment.text.push_back(c);
  }

  void boxed(char32_t c, const Rect& box, uint64_t index) {
    if (run_ && joins(*run_, box)) {
      run_->segment.text.push_back(c);
      run_->segment.rect = union_rect(run_->segment.rect, box);
      run_->last = box;
      return;
    }
    if (run_) end_run(false);
    run_ = Run{TextSegment{std::u32string(1, c), box, index, false}, box};
  }

  std::vector<TextSegment> finish() {
    if (run_) end_run(false);
    return std::move(segments_);
  }

 private:
  // Ends the current run; true when it was kept.
  bool end_run(bool eol) {
    Run run = std::move(*run_);
    run_.reset();
    if (run.segment.rect.empty() || is_blank(run.segment.text)) return false;
    // PDFium puts no line break after a hyphen that breaks a word at a line
    // end; the line ends there all the same.
    run.segment.eol = eol || is_line_end_hyphen(run.segment.text.back());
    segments_.push_back(std::move(run.segment));
    return true;
  }

  std::optional<Run> run_;
  std::vector<TextSegment> segments_;
};

}  // namespace

std::vector<TextSegment> page_text_segments(const PageText& text) {
  SegmentBuilder builder;
  for (size_t i = 0; i < text.chars.size(); ++i) {
    const char32_t c = text.chars[i];
    if (c == U'\r' || c == U'\n') {
      builder.line_break();
    } else if (text.boxes[i].empty()) {
      builder.boxless(c);
    } else {
      builder.boxed(c, text.boxes[i], i);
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
    if (c == U'\n') {
      out.push_back('\n');
    } else if (c != U'\r') {
      append_utf8(out, shown_char(c));
    }
  }
  return out;
}
