#include "pdf/compare/compare_documents.h"

#include <algorithm>

#include "pdf/compare/diff/page_alignment.h"
#include "pdf/compare/diff/text_changes.h"
#include "pdf/compare/page_reads.h"
#include "pdf/document/documents.h"
#include "pdf/engine/engine_call.h"

namespace {

struct PageCounts {
  uint32_t a = 0;
  uint32_t b = 0;
};

Result<PageCounts> read_page_counts(EngineQueue& queue, DocumentId a, DocumentId b) {
  return run_on_engine(queue, kPriorityBackground, [a, b](Engine& engine) -> Result<PageCounts> {
    auto doc_a = get_document(engine, a);
    if (!doc_a) return fail(std::move(doc_a.error()));
    auto doc_b = get_document(engine, b);
    if (!doc_b) return fail(std::move(doc_b.error()));
    return PageCounts{(*doc_a)->page_count(), (*doc_b)->page_count()};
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

Result<std::vector<PageWords>> collect_compare_words(JobContext& job, DocumentId doc, uint32_t pages,
                                                     Progress& progress) {
  std::vector<PageWords> words;
  words.reserve(pages);
  for (uint32_t page = 0; page < pages; ++page) {
    if (auto cancelled = job.check_cancelled(); !cancelled) return fail(std::move(cancelled.error()));
    auto read = run_on_engine(job.queue(), kPriorityBackground,
                              [doc, page](Engine& engine) { return compare_page_words(engine, doc, page); });
    if (!read) return fail(std::move(read.error()));
    words.push_back(std::move(*read));
    progress.step();
  }
  return words;
}

std::vector<std::vector<uint64_t>> all_word_hashes(const std::vector<PageWords>& pages) {
  std::vector<std::vector<uint64_t>> hashes;
  hashes.reserve(pages.size());
  for (const PageWords& words : pages) hashes.push_back(word_hashes(words));
  return hashes;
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
  auto counts = read_page_counts(job.queue(), a, b);
  if (!counts) return fail(std::move(counts.error()));
  CompareResult result;
  result.pages_a = counts->a;
  result.pages_b = counts->b;
  const uint32_t total = counts->a + counts->b + (visual ? std::min(counts->a, counts->b) : 0);
  Progress progress(job, total);

  auto words_a = collect_compare_words(job, a, counts->a, progress);
  if (!words_a) return fail(std::move(words_a.error()));
  auto words_b = collect_compare_words(job, b, counts->b, progress);
  if (!words_b) return fail(std::move(words_b.error()));

  result.pairs = align_pages(all_word_hashes(*words_a), all_word_hashes(*words_b));
  ChangeList list;
  add_text_changes(result, *words_a, *words_b, list);
  words_a->clear();
  words_b->clear();

  if (visual) {
    for (const PagePair& pair : result.pairs) {
      if (!pair.a || !pair.b) continue;
      if (auto cancelled = job.check_cancelled(); !cancelled) return fail(std::move(cancelled.error()));
      const uint32_t pa = *pair.a, pb = *pair.b;
      auto diff = run_on_engine(job.queue(), kPriorityBackground,
                                [a, pa, b, pb](Engine& engine) { return visual_diff(engine, a, pa, b, pb); });
      if (!diff) return fail(std::move(diff.error()));
      add_visual_changes(pa, pb, diff->regions, diff->scale, list);
      progress.step();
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
