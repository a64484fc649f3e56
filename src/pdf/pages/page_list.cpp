/*
 * Checks the page list against the open document and returns it sorted without repeats; the
 * document lookup comes first, so an unknown id is reported even when the list is empty.
 */
#include "pdf/pages/page_list.h"

#include <algorithm>

#include "pdf/document/documents.h"

Result<std::vector<uint32_t>> validate_page_list(Engine& engine, DocumentId id,
                                                 std::span<const uint32_t> pages) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  if (pages.empty()) return fail(command_error("NO_PAGES"));
  std::vector<uint32_t> sorted(pages.begin(), pages.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // The largest index now stands last, so one comparison covers the list: [4, 0, 4] became [0, 4]
  // and needs at least 5 pages.
  if (sorted.back() >= (*document)->page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));
  return sorted;
}
