// Adding a Link annotation at the object level, so that every other
// annotation keeps its object number.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "lib/rect.h"
#include "pdf/content/content_edits.h"
#include "pdf/content/content_page.h"
#include "pdf/content/link_target.h"
#include "pdf/objects/pdf_number.h"
#include "pdf/rewrite/object_layer_call.h"
#include "pdf/rewrite/page_tree_check.h"
#include "pdf/rewrite/rewrite_round_trip.h"

namespace {

QPDFObjectHandle real_number(float value) {
  std::string text = format_pdf_number(value);
  if (text.find('.') == std::string::npos) text += ".0";
  return QPDFObjectHandle::newReal(text);
}

QPDFObjectHandle link_dictionary(QPDFObjectHandle page, const std::array<float, 4>& rect,
                                 const std::optional<std::string>& uri, QPDFObjectHandle target_page) {
  QPDFObjectHandle link = QPDFObjectHandle::newDictionary();
  link.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
  link.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
  QPDFObjectHandle rect_array = QPDFObjectHandle::newArray();
  for (float value : rect) rect_array.appendItem(real_number(value));
  link.replaceKey("/Rect", rect_array);
  QPDFObjectHandle border = QPDFObjectHandle::newArray();
  for (int i = 0; i < 3; ++i) border.appendItem(QPDFObjectHandle::newInteger(0));
  link.replaceKey("/Border", border);
  link.replaceKey("/P", page);
  if (uri) {
    QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
    action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
    action.replaceKey("/URI", QPDFObjectHandle::newString(*uri));
    link.replaceKey("/A", action);
  } else {
    QPDFObjectHandle dest = QPDFObjectHandle::newArray();
    dest.appendItem(target_page);
    dest.appendItem(QPDFObjectHandle::newName("/Fit"));
    link.replaceKey("/Dest", dest);
  }
  return link;
}

// Enters the annotation in the page's list: appended to an array (in place
// when the list is an array object of its own); any other value, a
// reference to something that is not an array or to nothing, and no list
// at all give a new list holding only the link, so the link is always shown.
void enter_annotation(QPDFObjectHandle page, QPDFObjectHandle annotation) {
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (annots.isArray()) {
    annots.appendItem(annotation);
    if (!annots.isIndirect()) page.replaceKey("/Annots", annots);
    return;
  }
  QPDFObjectHandle fresh = QPDFObjectHandle::newArray();
  fresh.appendItem(annotation);
  page.replaceKey("/Annots", fresh);
}

}  // namespace

Result<Json> add_link(Engine& engine, DocumentId id, uint32_t page, const NewLink& link) {
  auto document = check_content_page(engine, id, page);
  if (!document) return fail(std::move(document.error()));
  const uint32_t page_count = (*document)->page_count();
  if (link.target_page && *link.target_page >= page_count) return fail(command_error("PAGE_OUT_OF_RANGE"));
  if (!link.uri && !link.target_page) return fail(command_error("INVALID_LINK"));
  // Negative sizes are turned round below; a link of no width or height
  // could never be clicked.
  if (!is_page_rect(link.rect) || link.rect.w == 0 || link.rect.h == 0) return fail(command_error("INVALID_RECT"));
  std::optional<std::string> uri;
  if (link.uri) {
    auto normalized = normalize_link_uri(*link.uri);
    if (!normalized) return fail(std::move(normalized.error()));
    uri = std::move(*normalized);
  }

  return apply_rewrite_edit(engine, id, "add_link", [&](ObjectDocument& objects) -> Status {
    return object_layer_call("PDF_REWRITE_FAILED", [&]() -> Status {
      // The two readers must agree on the pages, or the link would land on
      // another page than the one the user drew it on.
      const std::vector<QPDFObjectHandle> pages = objects.qpdf().getAllPages();
      if (auto same = check_same_page_count(pages.size(), page_count); !same) return same;
      QPDFObjectHandle page_object = pages[page];
      if (!page_object.isDictionary()) {
        return fail(error_from_object_layer("PDF_REWRITE_FAILED", "the page is not a dictionary"));
      }
      QPDFObjectHandle target = link.target_page ? pages[*link.target_page] : QPDFObjectHandle::newNull();
      const auto rect = link_page_rect(page_geometry(page_object), link.rect);
      QPDFObjectHandle annotation =
          objects.qpdf().makeIndirectObject(link_dictionary(page_object, rect, uri, target));
      enter_annotation(page_object, annotation);
      return {};
    });
  });
}
