/*
 * Decides, character by character, whether a line starts or the open one goes on, and with what
 * gap. LineWalk passes over the characters in order and keeps the open line's extent, last box,
 * turn and direction. continues() rules out breaks, other turns and other baselines; joining_gap()
 * then measures against the last box and, if that fails, against the stretch ahead. Accepted
 * characters widen the line, so each decision rests on the ones before it.
 */
#include "pdf/text/line_steps.h"

#include <algorithm>
#include <optional>

#include "pdf/text/text_find.h"

namespace {

float right(const Rect& r) { return r.x + r.w; }

// The overlap across the baseline, as a share of the smaller height.
bool shares_baseline(const Rect& line, const Rect& box) {
  const float smaller = std::min(line.h, box.h);
  if (!(smaller > 0)) return false;
  // For a line at y 100, height 12, a box at y 106, height 10, overlaps by 6, a share of 0.6, and
  // passes; at y 108 the share is 0.4 and it fails.
  const float overlap = std::min(line.y + line.h, box.y + box.h) - std::max(line.y, box.y);
  return std::max(0.0f, overlap / smaller) >= 0.5f;
}

enum class Way { none, ahead, behind };

class LineWalk {
 public:
  LineWalk(std::span<const LineChar> chars, const LineLimits& limits) : chars_(chars), limits_(limits) {}

  std::vector<LineStep> run() {
    std::vector<LineStep> steps;
    steps.reserve(chars_.size());
    for (size_t i = 0; i < chars_.size(); ++i) {
      const std::optional<float> gap = line_ && continues(i) ? joining_gap(i) : std::nullopt;
      if (gap) {
        steps.push_back({false, *gap});
        extend(chars_[i]);
      } else {
        steps.push_back({true, 0});
        line_ = Line{chars_[i].box, chars_[i].box, chars_[i].turn, chars_[i].right_to_left};
      }
    }
    return steps;
  }

 private:
  struct Line {
    Rect extent;
    Rect last;
    BaselineTurn turn = 0;
    bool right_to_left = false;
  };

  bool continues(size_t i) const {
    const LineChar& c = chars_[i];
    return !c.after_break && c.turn == line_->turn && shares_baseline(line_->extent, c.box);
  }

  float back_limit(const Rect& last, const Rect& box) const {
    return limits_.back_step * (limits_.back_of_taller ? std::max(last.h, box.h) : last.h);
  }

  // Which way box steps from last, preferring `preferred` when both fit.
  Way step_way(const Rect& last, const Rect& box, float ahead_limit, Way preferred) const {
    // With heights of 12 and back_step 0.5, back is 6. After a box from 100 to 104, one from 101
    // to 105 has gaps of -3 ahead and -4 behind, so both ways fit and preferred settles it.
    const float back = back_limit(last, box);
    const float ahead_gap = box.x - right(last);
    const float behind_gap = last.x - right(box);
    const bool ahead = ahead_gap > -back && ahead_gap < ahead_limit;
    const bool behind = behind_gap > -back && behind_gap < ahead_limit;
    if (ahead && behind) return preferred == Way::behind ? Way::behind : Way::ahead;
    if (ahead) return Way::ahead;
    return behind ? Way::behind : Way::none;
  }

  // The gap of character i to the open line when it continues it.
  std::optional<float> joining_gap(size_t i) const {
    const LineChar& c = chars_[i];
    const Line& line = *line_;
    // Tested before any gap: the same box again has a gap of minus its width, and a ligature 14
    // wide and 12 high would fail a back limit of 6.
    if (c.box == line.last) return 0.0f;
    const float ahead_limit = 3.0f * std::max(line.extent.h, c.box.h);
    const bool leftwards = line.right_to_left || c.right_to_left;
    switch (step_way(line.last, c.box, ahead_limit, Way::ahead)) {
      case Way::ahead:
        return c.box.x - right(line.last);
      case Way::behind:
        if (leftwards) return line.last.x - right(c.box);
        // Leaves the switch instead of refusing, since characters further on may still show the
        // stretch to be right-to-left.
        break;
      case Way::none:
        break;
    }
    const Stretch stretch = stretch_from(i);
    if (!line.right_to_left && !stretch.right_to_left) return std::nullopt;
    // The larger difference is the gap on whichever side the stretch lies: a line from 200 to 300
    // and a stretch from 150 to 190 give max(-150, 10) = 10. It is negative when they overlap.
    const float distance = std::max(stretch.extent.x - right(line.extent), line.extent.x - right(stretch.extent));
    if (!(distance < 3.0f * std::max(line.extent.h, stretch.extent.h))) return std::nullopt;
    return distance;
  }

  struct Stretch {
    Rect extent;
    bool right_to_left = false;
  };

  // Character i and the characters after it that keep stepping one way.
  Stretch stretch_from(size_t i) const {
    Stretch stretch{chars_[i].box, chars_[i].right_to_left};
    Rect previous = chars_[i].box;
    Way way = Way::none;
    const size_t end = std::min(chars_.size(), i + 1 + kMaxStretchLookahead);
    for (size_t j = i + 1; j < end; ++j) {
      const LineChar& c = chars_[j];
      if (c.after_break || c.turn != chars_[i].turn) break;
      // A repeated box says nothing about direction, so way and previous stay as they are.
      if (c.box == previous) continue;
      if (!shares_baseline(previous, c.box)) break;
      // The first step that fits sets way; a later one that fits both ways keeps to it, and one
      // that fits just the other way ends the stretch.
      const Way next = step_way(previous, c.box, 3.0f * std::max(previous.h, c.box.h), way);
      if (next == Way::none || (way != Way::none && next != way)) break;
      way = next;
      stretch.extent = union_rect(stretch.extent, c.box);
      stretch.right_to_left = stretch.right_to_left || c.right_to_left;
      previous = c.box;
    }
    return stretch;
  }

  void extend(const LineChar& c) {
    line_->extent = union_rect(line_->extent, c.box);
    line_->last = c.box;
    line_->right_to_left = line_->right_to_left || c.right_to_left;
  }

  std::span<const LineChar> chars_;
  LineLimits limits_;
  std::optional<Line> line_;
};

}  // namespace

std::vector<LineStep> line_steps(std::span<const LineChar> chars, const LineLimits& limits) {
  return LineWalk(chars, limits).run();
}
