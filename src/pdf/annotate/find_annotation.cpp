/*
 * Finds the page that holds an annotation by walking the pages in order and returning at the first
 * match.
 */
#include "pdf/annotate/find_annotation.h"

#include <exception>
#include <vector>

#include "pdf/objects/object_readers.h"

std::optional<AnnotationPlace> find_annotation(QPDF& qpdf, ObjectId id) {
  std::vector<QPDFObjectHandle> pages;
  try {
    pages = qpdf.getAllPages();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  for (size_t index = 0; index < pages.size(); ++index) {
    for (const QPDFObjectHandle& entry : page_annots(pages[index])) {
      if (reference_id(entry) != id) continue;
      const std::optional<ObjectId> page_id = reference_id(pages[index]);
      // A page without an object id of its own cannot fill page_id, so the search moves on.
      if (!page_id) continue;
      return AnnotationPlace{static_cast<uint32_t>(index), *page_id};
    }
  }
  return std::nullopt;
}
