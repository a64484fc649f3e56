/*
 * Extracts page texts through PDFium and keeps them in two stores of the open document: a small
 * cache of full texts and a byte-limited store of compact ones for searches. Each request first
 * checks the document and page number. page_text() uses the cache alone; the search variants ask
 * the compact store first, then the cache, and offer what they end up with to the compact store.
 * clear_text_cache() empties both together.
 */
#include "pdf/text/page_text.h"

#include <algorithm>
#include <optional>

#include "pdf/document/documents.h"
#include "pdf/text/compact_page_text.h"
#include "pdf/text/text_page_chars.h"
#include "pdf/text/upright_text_page.h"
#include "pdf/view/page_matrix.h"

namespace {

Result<OpenDocument*> document_page(Engine& engine, DocumentId doc, uint32_t page) {
  auto document = get_document(engine, doc);
  if (!document) return fail(std::move(document.error()));
  if (page >= (*document)->page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));
  return *document;
}

Result<SharedPageText> extract_page_text(OpenDocument& document, uint32_t page) {
  const PdfiumApi& api = document.pdf.api();
  PdfiumPage loaded(api, api.FPDF_LoadPage(document.pdf.get(), static_cast<int>(page)));
  if (!loaded) {
    return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not load page " + std::to_string(page)));
  }
  return build_page_text(api, document.pdf.get(), page, loaded.get());
}

// The page_text cache rule: look up, else extract and insert, emptying a
// full cache first.
Result<SharedPageText> cached_page_text(OpenDocument& document, uint32_t page) {
  auto& pages = document.text_cache.pages;
  if (auto found = pages.find(page); found != pages.end()) return found->second;
  auto built = extract_page_text(document, page);
  if (!built) return built;
  // Extraction has succeeded by this point, so a page that fails costs the cache nothing. With 96
  // pages held, the next new one leaves the cache holding just itself.
  if (pages.size() >= kPageTextCacheLimit) pages.clear();
  pages[page] = *built;
  return built;
}

// Callers look in the store first: emplace would leave an existing entry in place while its bytes
// were counted a second time.
void keep_for_search(PageTextCache& cache, uint32_t page, const SharedPageText& text) {
  // Spares the packing once the budget is used up. The check below uses the measured size, so a
  // large page may be turned away and a smaller one still fit later.
  if (cache.search_bytes >= kSearchTextBudget) return;
  auto compact = std::make_shared<const CompactPageText>(CompactPageText::from(*text));
  const size_t bytes = compact->memory_bytes();
  if (cache.search_bytes + bytes <= kSearchTextBudget) {
    cache.search_pages.emplace(page, std::move(compact));
    cache.search_bytes += bytes;
  }
}

// The page's text from the search store, when the store holds it.
std::optional<SharedPageText> kept_for_search(const PageTextCache& cache, uint32_t page) {
  auto found = cache.search_pages.find(page);
  if (found == cache.search_pages.end()) return std::nullopt;
  // Each hit unpacks a fresh PageText and does not put it in the page cache.
  return std::make_shared<const PageText>(found->second->expand());
}

}  // namespace

Result<SharedPageText> build_page_text(const PdfiumApi& api, FPDF_DOCUMENT document, uint32_t index,
                                       FPDF_PAGE page) {
  const PageMatrix matrix = page_view_matrix(api, page);
  UprightTextPage text(api, document, index, page, matrix);
  if (!text) return fail(error_from_pdfium("PDFIUM_ERROR", "PDFium could not read the text of the page"));

  // PDFium reports failure as a negative count, which would become a huge size in the reserve
  // calls; here it gives an empty text.
  const int count = std::max(0, api.FPDFText_CountChars(text.get()));
  auto result = std::make_shared<PageText>();
  result->chars.reserve(static_cast<size_t>(count));
  result->boxes.reserve(static_cast<size_t>(count));
  std::vector<BaselineTurn> turns;
  turns.reserve(static_cast<size_t>(count));
  bool turned = false;
  // i counts PDFium's indices, while the vectors count characters. A surrogate pair advances i by
  // 2 but adds one entry, so 5 indices with one pair give 4 characters.
  for (int i = 0; i < count;) {
    const TextPageChar read = text_page_char(api, text.get(), i, count);
    const char32_t c = read.ch;
    const bool generated = api.FPDFText_IsGenerated(text.get(), i) == 1;
    FS_RECTF loose{};
    Rect box;
    BaselineTurn turn = 0;
    // When this fails, the zero box and turn 0 are still pushed below, which keeps the three
    // vectors in step.
    if (!generated && c != U'\r' && c != U'\n' && api.FPDFText_GetLooseCharBox(text.get(), i, &loose)) {
      box = transform_rect(matrix, std::min(loose.left, loose.right), std::min(loose.bottom, loose.top),
                           std::max(loose.left, loose.right), std::max(loose.bottom, loose.top));
      turn = character_turn(api, text.get(), i, matrix);
      turned = turned || turn != 0;
    }
    result->chars.push_back(c);
    result->boxes.push_back(box);
    turns.push_back(turn);
    i += read.units;
  }
  // One turned character keeps the whole vector, as turns are looked up by character index;
  // otherwise it stays empty and turn() answers 0.
  if (turned) result->turns = std::move(turns);
  return SharedPageText(std::move(result));
}

Result<SharedPageText> page_text(Engine& engine, DocumentId doc, uint32_t page) {
  auto document = document_page(engine, doc, page);
  if (!document) return fail(std::move(document.error()));
  return cached_page_text(**document, page);
}

Result<SharedPageText> page_text_for_search(Engine& engine, DocumentId doc, uint32_t page) {
  auto document = document_page(engine, doc, page);
  if (!document) return fail(std::move(document.error()));
  PageTextCache& cache = (*document)->text_cache;
  if (auto kept = kept_for_search(cache, page)) return std::move(*kept);
  auto text = cached_page_text(**document, page);
  if (!text) return text;
  keep_for_search(cache, page, *text);
  return text;
}

Result<SharedPageText> keep_page_text_for_search(Engine& engine, DocumentId doc, uint32_t page,
                                                 SharedPageText text) {
  auto document = document_page(engine, doc, page);
  if (!document) return fail(std::move(document.error()));
  PageTextCache& cache = (*document)->text_cache;
  if (auto kept = kept_for_search(cache, page)) return std::move(*kept);
  auto& pages = cache.pages;
  if (auto found = pages.find(page); found != pages.end()) {
    // The cached text replaces the given one, so the store, the cache and the caller all hold the
    // same text for the page.
    text = found->second;
  } else {
    if (pages.size() >= kPageTextCacheLimit) pages.clear();
    pages[page] = text;
  }
  keep_for_search(cache, page, text);
  return text;
}

std::vector<std::shared_ptr<const CompactPageText>> all_kept_for_search(const OpenDocument& document) {
  const auto& kept = document.text_cache.search_pages;
  const uint32_t count = document.page_count();
  std::vector<std::shared_ptr<const CompactPageText>> texts;
  // A store with fewer entries than pages cannot be complete, which saves the lookups; the loop
  // still checks that every page number is there.
  if (count == 0 || kept.size() < count) return texts;
  texts.reserve(count);
  for (uint32_t page = 0; page < count; ++page) {
    auto found = kept.find(page);
    if (found == kept.end()) return {};
    texts.push_back(found->second);
  }
  return texts;
}

void clear_text_cache(OpenDocument& document) {
  document.text_cache.pages.clear();
  document.text_cache.search_pages.clear();
  // Must go back to zero with the map, or the dropped texts would go on using up the budget and
  // keep new ones out.
  document.text_cache.search_bytes = 0;
  document.text_cache.saved_bytes.reset();
}
