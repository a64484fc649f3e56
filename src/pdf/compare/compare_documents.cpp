#include "pdf/compare/compare_documents.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "pdf/compare/diff/band_similarities.h"
#include "pdf/compare/diff/page_alignment.h"
#include "pdf/compare/diff/text_changes.h"
#include "pdf/compare/compare_prefetch.h"
#include "pdf/compare/page_reads.h"
#include "pdf/compare/pair_render_helpers.h"
#include "pdf/document/documents.h"
#include "pdf/engine/engine_call.h"
#include "pdf/jobs/engine_read_ahead.h"
#include "pdf/text/page_text.h"
#include "pdf/textworker/page_text_reads.h"

namespace {

struct PageCounts {
  uint32_t a = 0;
  uint32_t b = 0;
  // The text helpers started for the page texts of each document.
  ComparePrefetches prefetches;
};

Result<PageCounts> read_page_counts(JobContext& job, DocumentId a, DocumentId b) {
  return run_on_engine(job.queue(), kPriorityBackground, [a, b, stop = job.cancel_flag()](Engine& engine) -> Result<PageCounts> {
    auto doc_a = get_document(engine, a);
    if (!doc_a) return fail(std::move(doc_a.error()));
    auto doc_b = get_document(engine, b);
    if (!doc_b) return fail(std::move(doc_b.error()));
    return PageCounts{(*doc_a)->page_count(), (*doc_b)->page_count(),
                      start_compare_prefetches(engine, **doc_a, **doc_b, stop)};
  });
}

class Progress {
 public:
  Progress(JobContext& job, uint32_t total) : job_(job), total_(total) { job_.progress(0, total_); }
  void step() { job_.progress(++done_, total_); }

 private:
  JobContext& job_;
  uint32_t total_;
  uint32_t done_ = 0;
};

// The words of every page of both documents, with the band of page
// similarities the alignment needs.
struct DocumentWords {
  std::vector<PageWords> a;
  std::vector<PageWords> b;
  std::optional<BandSimilarities> similarities;
};

std::vector<std::vector<uint64_t>> all_word_hashes(const std::vector<PageWords>& pages) {
  std::vector<std::vector<uint64_t>> hashes;
  hashes.reserve(pages.size());
  for (const PageWords& words : pages) hashes.push_back(word_hashes(words));
  return hashes;
}

// Reads the page text of every page of a, then of b (from the text helpers
// when they run, else one engine job per page); while the next pages are
// extracted, the worker cuts the last one into words and, for a page of b,
// computes its similarities to the pages of a. The helpers end with the
// reads. start_renders is called once, when the text helpers are done or
// the pages of b begin, whichever comes first, so that render helpers start
// on cores the text helpers no longer need.
Result<DocumentWords> read_document_words(JobContext& job, DocumentId a, DocumentId b, PageCounts counts,
                                          Progress& progress, const std::function<void()>& start_renders) {
  const size_t pages_a = counts.a;
  PageTextReads reads(job, kPriorityBackground,
                      {{a, every_page(counts.a), std::move(counts.prefetches.a)},
                       {b, every_page(counts.b), std::move(counts.prefetches.b)}});
  DocumentWords words;
  words.a.reserve(counts.a);
  words.b.reserve(counts.b);
  bool renders_started = false;
  for (size_t step = 0; step < pages_a + counts.b; ++step) {
    if (!renders_started && (step >= pages_a || reads.helpers_finished())) {
      renders_started = true;
      start_renders();
    }
    auto text = reads.next();
    if (!text) return fail(std::move(text.error()));
    PageWords page = page_words(**text);
    if (step < pages_a) {
      words.a.push_back(std::move(page));
    } else {
      if (!words.similarities) words.similarities.emplace(all_word_hashes(words.a), counts.b);
      words.similarities->add_page_b(word_hashes(page));
      words.b.push_back(std::move(page));
    }
    progress.step();
  }
  if (!words.similarities) words.similarities.emplace(all_word_hashes(words.a), counts.b);
  return words;
}

// The visual step with the renders from page helpers: a pair the helpers
// could not draw is rendered on the engine, which reports its own error.
// Cancelled before each pair, as on the engine.
Status add_visual_step_with_helpers(JobContext& job, DocumentId a, DocumentId b,
                                    const std::vector<std::pair<uint32_t, uint32_t>>& both,
                                    PairRenderHelpers& helpers, Progress& progress, ChangeList& list) {
  PairImages images;
  for (const auto& [pa, pb] : both) {
    if (auto cancelled = job.check_cancelled(); !cancelled) return cancelled;
    if (!helpers.take(pa, pb, images)) {
      auto drawn = run_on_engine(job.queue(), kPriorityBackground, [&, pa, pb](Engine& engine) {
        return render_pair(engine, a, pa, b, pb, images);
      });
      if (!drawn) return drawn;
    }
    add_visual_changes(pa, pb, diff_regions(images.a, images.b), images.scale, list);
    progress.step();
  }
  return {};
}

// Renders the pairs that hold both pages (in page helpers when they pay,
// see pair_render_helpers.h), otherwise kept two pairs ahead on the
// engine, and adds the visual changes of each while the next ones render.
// Each render in flight has its own images, reused every few pairs.
Status add_visual_step(JobContext& job, DocumentId a, DocumentId b, const std::vector<PagePair>& pairs,
                       std::unique_ptr<PairRenderHelpers> helpers, Progress& progress, ChangeList& list) {
  using Renders = EngineReadAhead<std::shared_ptr<PairImages>>;
  std::vector<std::pair<uint32_t, uint32_t>> both;
  for (const PagePair& pair : pairs) {
    if (pair.a && pair.b) both.emplace_back(*pair.a, *pair.b);
  }
  if (helpers) {
    return add_visual_step_with_helpers(job, a, b, both, *helpers, progress, list);
  }
  std::array<std::shared_ptr<PairImages>, Renders::kDepth + 1> slots;
  for (auto& slot : slots) slot = std::make_shared<PairImages>();
  Renders renders(job, kPriorityBackground, both.size(), [&](size_t step) -> Renders::Work {
    const auto [pa, pb] = both[step];
    return [a, pa, b, pb, images = slots[step % slots.size()]](Engine& engine) -> Result<std::shared_ptr<PairImages>> {
      if (auto drawn = render_pair(engine, a, pa, b, pb, *images); !drawn) return fail(std::move(drawn.error()));
      return images;
    };
  });
  for (const auto& [pa, pb] : both) {
    auto images = renders.next();
    if (!images) return fail(std::move(images.error()));
    const PairImages& rendered = **images;
    add_visual_changes(pa, pb, diff_regions(rendered.a, rendered.b), rendered.scale, list);
    progress.step();
  }
  return {};
}

void add_text_changes(const CompareResult& result, const std::vector<PageWords>& words_a,
                      const std::vector<PageWords>& words_b, ChangeList& list) {
  uint32_t last_a = 0, last_b = 0;
  for (const PagePair& pair : result.pairs) {
    if (pair.a && pair.b) {
      diff_page_pair(*pair.a, *pair.b, words_a[*pair.a], words_b[*pair.b], list);
      last_a = *pair.a;
      last_b = *pair.b;
    } else {
      const PageWords& words = pair.a ? words_a[*pair.a] : words_b[*pair.b];
      add_unmatched_page_change(pair, result.pages_a, result.pages_b, last_a, last_b, words, list);
    }
  }
}

}  // namespace

Result<CompareResult> compare_documents(JobContext& job, DocumentId a, DocumentId b, bool visual) {
  auto counts = read_page_counts(job, a, b);
  if (!counts) return fail(std::move(counts.error()));
  CompareResult result;
  result.pages_a = counts->a;
  result.pages_b = counts->b;
  const uint32_t total = counts->a + counts->b + (visual ? std::min(counts->a, counts->b) : 0);
  Progress progress(job, total);

  // Started while the words are read, so that they are ready for the pairs.
  std::unique_ptr<PairRenderHelpers> render_helpers;
  auto words = read_document_words(job, a, b, std::move(*counts), progress, [&] {
    if (visual) render_helpers = PairRenderHelpers::start(job, a, b);
  });
  if (!words) return fail(std::move(words.error()));
  const BandSimilarities& similarities = *words->similarities;
  result.pairs = align_pages(counts->a, counts->b, [&](size_t i, size_t j) { return similarities(i, j); });
  ChangeList list;
  add_text_changes(result, words->a, words->b, list);
  words->a.clear();
  words->b.clear();

  if (visual) {
    if (auto added = add_visual_step(job, a, b, result.pairs, std::move(render_helpers), progress, list); !added) {
      return fail(std::move(added.error()));
    }
    order_changes(list.changes);
  }
  result.changes = std::move(list.changes);
  return result;
}

Result<Json> compare_job(JobContext& job, DocumentId a, DocumentId b, bool visual) {
  auto result = compare_documents(job, a, b, visual);
  if (!result) return fail(std::move(result.error()));
  Json outcome = Json::object();
  outcome["result"] = compare_result_json(*result);
  return outcome;
}
