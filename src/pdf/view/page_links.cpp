/*
 * Collects the links of one page as view-space rectangles with a web or mail address, a target
 * page or both. page_links checks the document and the page number, loads the page, takes its view
 * matrix once and then runs through PDFium's link list, using target_page for jumps and
 * web_address for URI actions. page_links_json turns the result into the reply.
 */
#include "pdf/view/page_links.h"

#include <algorithm>
#include <cctype>

#include "lib/unicode_text.h"
#include "pdf/document/documents.h"
#include "pdf/view/destinations.h"
#include "pdf/view/page_matrix.h"

namespace {

bool starts_with_ascii_case(std::string_view text, std::string_view prefix) {
  // std::equal reads as many characters of text as prefix has, so a shorter text must be turned
  // away first.
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// The address of a URI action when it is a web or mail address. PDFium hands
// out NUL-terminated bytes; anything but one final NUL after valid UTF-8 is
// not an address.
std::optional<std::string> web_address(const PdfiumDocument& pdf, FPDF_ACTION action) {
  const PdfiumApi& api = pdf.api();
  const unsigned long length = api.FPDFAction_GetURIPath(pdf.get(), action, nullptr, 0);
  if (length == 0) return std::nullopt;
  std::string bytes(length, '\0');
  if (api.FPDFAction_GetURIPath(pdf.get(), action, bytes.data(), length) != length) return std::nullopt;
  if (bytes.back() != '\0') return std::nullopt;
  bytes.pop_back();
  if (bytes.find('\0') != std::string::npos || !is_valid_utf8(bytes)) return std::nullopt;
  // Trimming comes before the scheme test, so an address with leading blanks still matches and is
  // returned without them.
  std::string address = trim_white_space(bytes);
  for (std::string_view scheme : {"https://", "http://", "mailto:"}) {
    if (starts_with_ascii_case(address, scheme)) return address;
  }
  return std::nullopt;
}

}  // namespace

Result<std::vector<PageLink>> page_links(Engine& engine, DocumentId id, uint32_t page_index) {
  auto found = get_document(engine, id);
  if (!found) return fail(std::move(found.error()));
  const OpenDocument& document = **found;
  // Must come before the load: it keeps the unsigned index within the document before the cast to
  // int.
  if (page_index >= document.page_count()) return fail(command_error("PAGE_OUT_OF_RANGE"));
  const PdfiumDocument& pdf = document.pdf;
  const PdfiumApi& api = pdf.api();

  PdfiumPage page(api, api.FPDF_LoadPage(pdf.get(), static_cast<int>(page_index)));
  if (!page) {
    return fail(error_from_pdfium("PDFIUM_ERROR",
                                  "PDFium could not load page " + std::to_string(page_index)));
  }
  const PageMatrix matrix = page_view_matrix(api, page.get());

  std::vector<PageLink> links;
  // PDFium's own cursor through the list: it starts at 0 and each call moves it on, so the
  // continue statements below skip a link without repeating it.
  int position = 0;
  FPDF_LINK link = nullptr;
  while (api.FPDFLink_Enumerate(page.get(), &position, &link)) {
    if (!link) continue;
    FS_RECTF r{};
    if (!api.FPDFLink_GetAnnotRect(link, &r)) continue;
    PageLink entry;
    // The stored corners may come in either order. Page space grows upwards, so the smaller y is
    // passed as the bottom.
    entry.rect = transform_rect(matrix, std::min(r.left, r.right), std::min(r.bottom, r.top),
                                std::max(r.left, r.right), std::max(r.bottom, r.top));
    FPDF_ACTION action = api.FPDFLink_GetAction(link);
    entry.page = target_page(pdf, api.FPDFLink_GetDest(pdf.get(), link), action);
    // The address and the page are found independently: a URI action gives no page itself, yet a
    // destination on the same link still does.
    if (action && api.FPDFAction_GetType(action) == kPdfActionUri) entry.uri = web_address(pdf, action);
    if (entry.uri || entry.page) links.push_back(std::move(entry));
  }
  return links;
}

Json page_links_json(const std::vector<PageLink>& links) {
  Json list = Json::array();
  for (const PageLink& link : links) {
    Json item = Json::object();
    item["rect"] = write_rect_json(link.rect);
    // Absent values are written as null, so each object carries the same three keys.
    item["uri"] = link.uri ? Json(*link.uri) : Json(nullptr);
    item["page"] = link.page ? Json(*link.page) : Json(nullptr);
    list.push_back(std::move(item));
  }
  return list;
}
