/*
 * Reads a page's content streams as one list of operations and writes a changed list back as a
 * single stream. Reading joins the decoded streams, parses the joined bytes and works out the
 * drawn objects, and the result is handed out only when those agree with PDFium's list in number
 * and type. Writing puts the replacement between the operations before and after the changed
 * range. The operations are views of the joined bytes, so those bytes travel with them in the
 * drawing and must live as long as they do.
 */
#include "pdf/content/page_operations.h"

#include <cctype>
#include <string>
#include <string_view>

#include <qpdf/QPDF.hh>

#include "pdf/objects/stream_data.h"
#include "pdf/redact/scrub/content_bytes.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/page_geometry.h"

namespace {

// Pages may inherit their resources from the page tree. A missing entry and one that is no
// dictionary both become a null object, so a caller has one case to test.
QPDFObjectHandle page_resources(QPDFObjectHandle page) {
  auto resources = inherited_page_attribute(page, "/Resources");
  if (!resources || !resources->isDictionary()) return QPDFObjectHandle::newNull();
  return *resources;
}

QPDFObjectHandle resource_category(QPDFObjectHandle page, const std::string& key) {
  QPDFObjectHandle resources = page_resources(page);
  return resources.isDictionary() ? resources.getKey(key) : QPDFObjectHandle::newNull();
}

// The page's content streams decoded and joined, each followed by a line
// end, as a viewer reads them one after the other.
Result<Bytes> joined_page_content(QPDFObjectHandle page) {
  auto ids = page_content_ids(page);
  if (!ids) return fail(unsafe_edit_error("the page's content cannot be read"));
  QPDF* owner = page.getOwningQPDF();
  if (!owner) return fail(unsafe_edit_error("the page's content cannot be read"));
  Bytes content;
  for (const QPDFObjGen& id : *ids) {
    auto bytes = decode_content_stream(owner->getObject(id));
    if (!bytes) return fail(unsafe_edit_error("a content stream of the page cannot be decoded"));
    content.insert(content.end(), bytes->begin(), bytes->end());
    // Keeps the last token of a stream apart from the first of the next: "q" followed by "1 0 0 1
    // 0 0 cm" would otherwise read as "q1".
    content.push_back('\n');
  }
  return content;
}

bool is_space_or_delimiter(char c) {
  // isspace takes the value of an unsigned char; where char is signed, a byte such as 0xE9 would
  // reach it as a negative number.
  return std::isspace(static_cast<unsigned char>(c)) || std::string_view("()<>[]{}/%").contains(c);
}

// Whether an inline image's text ends with its "EI" keyword.
bool closed_inline_image(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // The byte before "EI" must end a token: "x EI" closes the image, "xEI" does not. The size test
  // comes first because size() - 3 would wrap for a text of "EI" alone.
  return text.ends_with("EI") && (text.size() == 2 || is_space_or_delimiter(text[text.size() - 3]));
}

}  // namespace

Result<PageDrawing> read_page_drawing(QPDFObjectHandle page, const PageCensus& listed) {
  auto content = joined_page_content(page);
  if (!content) return fail(std::move(content.error()));
  auto read = read_content_operation_views(std::move(*content), page_resources(page), kOperatorsWithOperandsRead);
  if (!read) return fail(unsafe_edit_error("the page's content cannot be parsed"));
  auto objects = drawn_objects(read->operations, resource_category(page, "/XObject"), resource_category(page, "/Shading"));
  if (!objects) return fail(unsafe_edit_error("the page's content draws through an unreadable matrix"));
  // The sizes are compared first, which also keeps the loop inside both lists. Types 1, 3 against
  // 1, 2 stop it at index 1.
  bool matches = objects->size() == listed.size();
  for (size_t i = 0; matches && i < listed.size(); ++i) {
    matches = static_cast<int>((*objects)[i].kind) == listed[i].type;
  }
  if (!matches) return fail(unsafe_edit_error("the page's objects cannot be matched with its content"));
  return PageDrawing{.operations = std::move(read->operations),
                     .objects = std::move(*objects),
                     .fonts = resource_category(page, "/Font"),
                     .page = page,
                     .resources = page_resources(page),
                     .source = std::move(read->source)};
}

QPDFObjectHandle loaded_page_object(QPDF& qpdf, uint32_t page) {
  const std::vector<QPDFObjectHandle>& pages = qpdf.getAllPages();
  return page < pages.size() ? pages[page] : QPDFObjectHandle::newNull();
}

bool page_content_ends_in_open_inline_image(QPDF& qpdf, uint32_t page) {
  QPDFObjectHandle page_object = loaded_page_object(qpdf, page);
  if (page_object.isNull()) return false;
  auto content = joined_page_content(page_object);
  if (!content) return false;
  auto read = read_content_operation_views(std::move(*content), page_resources(page_object), {});
  // An unclosed image takes what follows as its data, so looking at the last operation is enough.
  // Its text may end in the line end that joining added, which closed_inline_image strips.
  return read && !read->operations.empty() && read->operations.back().op == "BI" &&
         !closed_inline_image(read->operations.back().text);
}

Status write_page_operations(QPDFObjectHandle page, const std::vector<OperationView>& operations,
                             const OperationsChange& change) {
  return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
    QPDF* owner = page.getOwningQPDF();
    if (!owner) return fail(error_with_message("PDF_REWRITE_FAILED", "the page belongs to no document"));
    // first equal to end is a plain insertion, and both equal to the size append. The bounds keep
    // the loops below in range and stop an operation from being written twice.
    if (change.first > change.end || change.end > operations.size()) {
      return fail(error_with_message("PDF_REWRITE_FAILED", "the change is outside the page's operations"));
    }
    // One operation a line, each as its text was (encode_content_operations).
    std::string content;
    size_t length = 0;
    for (const OperationView& operation : operations) length += operation.text.size() + 1;
    content.reserve(length);
    auto write = [&](std::string_view text) {
      content += text;
      content += '\n';
    };
    // With five operations, first 1, end 3 and one replacement, this writes operation 0, the
    // replacement, then operations 3 and 4.
    for (size_t i = 0; i < change.first; ++i) write(operations[i].text);
    for (const ContentOperation& operation : change.replacement) write(operation.text);
    for (size_t i = change.end; i < operations.size(); ++i) write(operations[i].text);
    QPDFObjectHandle stream =
        new_stream(*owner, std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()),
                   QPDFObjectHandle::newNull(), StreamPacking::quick);
    return set_page_contents(page, {stream.getObjGen()});
  });
}
