/*
 * Runs a redaction search over the selected pages of a document and returns the marks as JSON. The
 * query is compiled into matchers first, so a bad pattern fails before the document is touched;
 * the page count, the page selection and the form field values follow, and then the pages are
 * walked one by one. A page's text and the field values shown on it go through the same matchers,
 * and their marks are appended together. Separately, character ranges of a single page can be
 * turned into rectangles for a text selection.
 */
#include "pdf/redact/find/find_redactions.h"

#include <map>

#include "lib/unicode_text.h"
#include "pdf/engine/engine_call.h"
#include "pdf/engine/engine_queue.h"
#include "pdf/forms/form_fields.h"
#include "pdf/render/page_selection.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/object_view.h"
#include "pdf/text/page_text.h"
#include "pdf/textworker/page_text_reads.h"

namespace {

// What a form field shows in one of its widgets.
struct WidgetValue {
  Rect rect;
  std::string value;
};

// The values of the text fields, combo boxes and list boxes, by page; none
// for a form the object level cannot read (the pages' text is still
// searched).
std::map<uint32_t, std::vector<WidgetValue>> widget_values(Engine& engine, DocumentId doc) {
  std::map<uint32_t, std::vector<WidgetValue>> out;
  auto view = load_object_view(engine, doc);
  if (!view) return out;
  auto fields = object_layer_call("PDF_PARSE_FAILED", [&]() -> Result<std::vector<FormField>> {
    return list_fields((*view)->qpdf());
  });
  if (!fields) return out;
  for (const FormField& field : *fields) {
    if (field.kind != FieldKind::text && field.kind != FieldKind::combo && field.kind != FieldKind::list) continue;
    std::vector<std::string> values = field.values;
    // The single value goes in front unless the list already holds it, so a widget is not searched
    // twice for one string: value "A" with values {"B"} gives A, B, and with {"A"} just A.
    if (!field.value.empty() && std::find(values.begin(), values.end(), field.value) == values.end()) {
      values.insert(values.begin(), field.value);
    }
    // A field can have widgets in several places, even on different pages; each gets all the
    // values, so a match marks every one of them.
    for (const FieldWidget& widget : field.widgets) {
      for (const std::string& value : values) out[widget.page].push_back({widget.rect, value});
    }
  }
  return out;
}

}  // namespace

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
  // An unreadable form yields an empty map, not an error, so a failure here comes from running the
  // engine job itself.
  auto widgets = run_on_engine(context.queue(), kPriorityBackground, [doc](Engine& engine) {
    return Result<std::map<uint32_t, std::vector<WidgetValue>>>(widget_values(engine, doc));
  });
  if (!widgets) return fail(std::move(widgets.error()));
  size_t marks = 0;
  bool truncated = false;
  const uint32_t total = static_cast<uint32_t>(pages->size());
  PageTextReads reads(context, kPriorityBackground, {helped_page_text_source(context, doc, *pages)});
  for (uint32_t done = 0; done < total; ++done) {
    auto text = reads.next();
    if (!text) return fail(std::move(text.error()));
    // One next() per turn keeps the texts in step with the selection: the read at index done
    // belongs to the page at that index.
    const uint32_t page = (*pages)[done];
    std::vector<Mark> found = find_marks_in_page(**text, page, query, matchers);
    // Field values are drawn by their widgets, not the page, and are
    // found there.
    if (auto on_page = widgets->find(page); on_page != widgets->end()) {
      for (const WidgetValue& widget : on_page->second) {
        for (Mark& mark : find_marks_in_widget(widget.value, widget.rect, page, query, matchers)) {
          found.push_back(std::move(mark));
        }
      }
    }
    for (const Mark& mark : found) result.push_back(write_mark_json(mark));
    marks += found.size();
    // Checked after the whole page is added: 19,990 marks plus 30 from this page gives 20,020, all
    // returned, and the search stops. Exactly 20,000 goes on.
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
