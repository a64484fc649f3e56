#include "pdf/redact/find/find_redactions.h"

#include "lib/unicode_text.h"
#include "pdf/engine/engine_call.h"
#include "pdf/engine/engine_queue.h"
#include "pdf/render/page_selection.h"
#include "pdf/text/page_text.h"
#include "pdf/textworker/page_text_reads.h"

Result<Json> find_redactions(JobContext& context, DocumentId doc, const FindQuery& query) {
  auto compiled = compile_matchers(query);
  if (!compiled) return fail(std::move(compiled.error()));
  Json result = Json::array();
  const bool has_text = query.text && !is_blank(decode_utf8(*query.text));
  if (compiled->empty() && !has_text) return Json{{"result", std::move(result)}, {"truncated", false}};

  auto count = worker_page_count(context.queue(), doc);
  if (!count) return fail(std::move(count.error()));
  auto pages = select_pages(query.pages, *count);
  if (!pages) return fail(std::move(pages.error()));

  const std::vector<Matcher> matchers = std::move(*compiled);
  size_t marks = 0;
  bool truncated = false;
  const uint32_t total = static_cast<uint32_t>(pages->size());
  PageTextReads reads(context, kPriorityBackground, {helped_page_text_source(context, doc, *pages)});
  for (uint32_t done = 0; done < total; ++done) {
    auto text = reads.next();
    if (!text) return fail(std::move(text.error()));
    const std::vector<Mark> found = find_marks_in_page(**text, (*pages)[done], query, matchers);
    for (const Mark& mark : found) result.push_back(write_mark_json(mark));
    marks += found.size();
    if (marks > kFindMarkLimit) {
      truncated = true;
      break;
    }
    context.progress(done + 1, total);
  }
  return Json{{"result", std::move(result)}, {"truncated", truncated}};
}

Result<Json> selection_rects(Engine& engine, DocumentId doc, uint32_t page,
                             const std::vector<std::pair<uint32_t, uint32_t>>& ranges) {
  auto text = page_text(engine, doc, page);
  if (!text) return fail(std::move(text.error()));
  return write_rect_list_json(char_range_rects((*text)->boxes, ranges));
}
