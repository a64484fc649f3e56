/*
 * Hashes of both pages' words go through diff_words, and its script is folded into a Run that an
 * equal word or the end of the script closes. Closing a run copies its texts and merged boxes into
 * a Change, so the word pointers need to live only during the call. Pages without a partner skip
 * the diff and are listed with their whole text and no boxes.
 */
#include "pdf/compare/diff/text_changes.h"

#include <algorithm>

#include "pdf/compare/diff/word_diff.h"
#include "pdf/text/text_find.h"

namespace {

struct Run {
  std::vector<const PageWord*> removed;
  std::vector<const PageWord*> inserted;
};

// Two equal words in a row arrive here with an empty run, which adds nothing. The reset at the end
// keeps these words out of the next change.
void build_change(uint32_t pa, uint32_t pb, Run& run, ChangeList& list) {
  if (run.removed.empty() && run.inserted.empty()) return;
  Change change;
  change.kind = run.removed.empty() ? "added" : run.inserted.empty() ? "deleted" : "changed";
  change.page_a = pa;
  change.page_b = pb;
  change.rects_a = merge_line_rects(run.removed);
  change.rects_b = merge_line_rects(run.inserted);
  change.text_a = join_word_texts(run.removed);
  change.text_b = join_word_texts(run.inserted);
  list.add(std::move(change));
  run = Run{};
}

// Page order must be kept, since positions in the script index straight into words_a and words_b.
std::vector<uint64_t> hashes_in_order(const PageWords& words) {
  std::vector<uint64_t> hashes;
  hashes.reserve(words.size());
  for (const PageWord& word : words) hashes.push_back(word.hash);
  return hashes;
}

}  // namespace

void diff_page_pair(uint32_t pa, uint32_t pb, const PageWords& words_a, const PageWords& words_b,
                    ChangeList& list) {
  const auto script = diff_words(hashes_in_order(words_a), hashes_in_order(words_b));
  Run run;
  for (const DiffOp& op : script) {
    switch (op.kind) {
      case DiffOp::Kind::equal:
        build_change(pa, pb, run, list);
        break;
      case DiffOp::Kind::remove:
        run.removed.push_back(&words_a[op.a]);
        break;
      case DiffOp::Kind::insert:
        run.inserted.push_back(&words_b[op.b]);
        break;
    }
  }
  // No equal word follows a run at the end of the page, so it is closed here.
  build_change(pa, pb, run, list);
}

std::vector<Rect> merge_line_rects(const std::vector<const PageWord*>& words) {
  std::vector<Rect> boxes;
  for (const PageWord* word : words) {
    const Rect& r = word->rect;
    if (r.w <= 0 || r.h <= 0) continue;
    if (!boxes.empty()) {
      Rect& last = boxes.back();
      // Only the last box is compared, and horizontal distance plays no part. A last box at y 10
      // with height 10 and a word at y 14 with height 8 share 6, and 6 / 8 = 0.75 merges them.
      const float smaller = std::min(last.h, r.h);
      if (smaller > 0) {
        const float overlap = std::min(last.y + last.h, r.y + r.h) - std::max(last.y, r.y);
        if (std::max(0.0f, overlap / smaller) >= 0.5f) {
          last = union_rect(last, r);
          continue;
        }
      }
    }
    boxes.push_back(r);
  }
  return boxes;
}

void add_unmatched_page_change(const PagePair& pair, uint32_t pages_a, uint32_t pages_b, uint32_t last_a,
                               uint32_t last_b, const PageWords& words, ChangeList& list) {
  Change change;
  if (pair.a) {
    change.kind = "pageDeleted";
    change.page_a = pair.a;
    if (pages_b > 0) change.page_b = last_b;
    change.text_a = join_word_texts(words);
  } else {
    change.kind = "pageAdded";
    if (pages_a > 0) change.page_a = last_a;
    change.page_b = pair.b;
    change.text_b = join_word_texts(words);
  }
  list.add(std::move(change));
}
