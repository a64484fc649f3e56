#include "pdf/content/page_operations.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdf/objects/stream_data.h"
#include "pdf/redact/scrub/content_bytes.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/page_geometry.h"

namespace {

QPDFObjectHandle page_resources(QPDFObjectHandle page) {
  auto resources = inherited_page_attribute(page, "/Resources");
  if (!resources || !resources->isDictionary()) return QPDFObjectHandle::newNull();
  return *resources;
}

QPDFObjectHandle resource_category(QPDFObjectHandle page, const std::string& key) {
  QPDFObjectHandle resources = page_resources(page);
  return resources.isDictionary() ? resources.getKey(key) : QPDFObjectHandle::newNull();
}

}  // namespace

Result<PageDrawing> read_page_drawing(QPDFObjectHandle page, const PageCensus& listed) {
  auto ids = page_content_ids(page);
  if (!ids) return fail(unsafe_edit_error("the page's content cannot be read"));
  QPDF* owner = page.getOwningQPDF();
  if (!owner) return fail(unsafe_edit_error("the page's content cannot be read"));
  Bytes content;
  for (const QPDFObjGen& id : *ids) {
    auto bytes = decode_content_stream(owner->getObject(id));
    if (!bytes) return fail(unsafe_edit_error("a content stream of the page cannot be decoded"));
    content.insert(content.end(), bytes->begin(), bytes->end());
    content.push_back('\n');
  }
  auto operations = parse_content_operations(content, page_resources(page));
  if (!operations) return fail(unsafe_edit_error("the page's content cannot be parsed"));
  auto objects = drawn_objects(*operations, resource_category(page, "/XObject"), resource_category(page, "/Shading"));
  if (!objects) return fail(unsafe_edit_error("the page's content draws through an unreadable matrix"));
  bool matches = objects->size() == listed.size();
  for (size_t i = 0; matches && i < listed.size(); ++i) {
    matches = static_cast<int>((*objects)[i].kind) == listed[i].type;
  }
  if (!matches) return fail(unsafe_edit_error("the page's objects cannot be matched with its content"));
  return PageDrawing{std::move(*operations), std::move(*objects), resource_category(page, "/Font"), page,
                     page_resources(page)};
}

Result<PageDrawing> read_loaded_page_drawing(QPDF& qpdf, uint32_t page, const PageCensus& listed) {
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(qpdf).getAllPages();
  if (page >= pages.size()) return fail(unsafe_edit_error("the page is missing from the page tree"));
  return read_page_drawing(pages[page].getObjectHandle(), listed);
}

Status write_page_operations(QPDFObjectHandle page, const std::vector<ContentOperation>& operations) {
  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    QPDF* owner = page.getOwningQPDF();
    if (!owner) return fail(error_with_message("PDF_REWRITE_FAILED", "the page belongs to no document"));
    const std::string content = encode_content_operations(operations);
    QPDFObjectHandle stream =
        new_stream(*owner, std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()),
                   QPDFObjectHandle::newNull(), StreamPacking::quick);
    return set_page_contents(page, {stream.getObjGen()});
  });
}
