/*
 * Builds PDF variants in memory. Each with_ function hands edit_pdf a lambda; edit_pdf loads the
 * bytes, lets the lambda change the object graph and serialises the result. Values come in as PDF
 * syntax text and pass through parse_fixture_object, which needs the QPDF being edited to turn
 * page placeholders into references, so the parsing happens inside the lambda.
 */
#include "support/object_fixtures.h"

#include <regex>

#include <qpdf/QPDFWriter.hh>

std::string edit_pdf(const std::string& pdf, const std::function<void(QPDF&)>& edit) {
  QPDF qpdf;
  // qpdf reads from this buffer without taking it over, so pdf has to outlive the QPDF object, as
  // it does here.
  qpdf.processMemoryFile("fixture", pdf.data(), pdf.size());
  edit(qpdf);
  QPDFWriter writer(qpdf);
  writer.setOutputMemory();
  // A fixed /ID keeps the output from varying between runs with the same input and edit.
  writer.setStaticID(true);
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

QPDFObjectHandle parse_fixture_object(QPDF& qpdf, const std::string& text) {
  static const std::regex placeholder(R"(\{page (\d+)\})");
  const auto pages = qpdf.getAllPages();
  std::string resolved;
  auto last = text.cbegin();
  // Copies the text between matches and puts a reference in place of each match: if page 1 is
  // object 7 generation 0, "[{page 1} /Fit]" becomes "[7 0 R /Fit]". A page number past the end
  // throws from at().
  for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it) {
    resolved.append(last, text.cbegin() + it->position());
    const QPDFObjGen page = pages.at(std::stoul((*it)[1].str())).getObjGen();
    resolved += std::to_string(page.getObj()) + " " + std::to_string(page.getGen()) + " R";
    last = text.cbegin() + it->position() + it->length();
  }
  resolved.append(last, text.cend());
  return QPDFObjectHandle::parse(&qpdf, resolved);
}

std::string with_info(const std::string& pdf,
                      const std::vector<std::pair<std::string, std::string>>& entries) {
  return edit_pdf(pdf, [&](QPDF& qpdf) {
    // Starts from an empty dictionary, so entries of an earlier Info dictionary are not carried
    // over.
    auto info = QPDFObjectHandle::newDictionary();
    for (const auto& [key, value] : entries) info.replaceKey("/" + key, parse_fixture_object(qpdf, value));
    qpdf.getTrailer().replaceKey("/Info", qpdf.makeIndirectObject(info));
  });
}

namespace {

// Makes the items of one sibling list under parent and links them together;
// returns them in order.
std::vector<QPDFObjectHandle> add_outline_items(QPDF& qpdf, QPDFObjectHandle parent,
                                                const std::vector<FixtureBookmark>& items) {
  std::vector<QPDFObjectHandle> made;
  for (const FixtureBookmark& item : items) {
    std::string text = "<< " + item.target;
    if (!item.title.empty()) text += " /Title " + item.title;
    text += " >>";
    // The items have to be indirect objects, because /Parent, /Prev and /Next point back and forth
    // between them and direct objects cannot form such cycles.
    auto node = qpdf.makeIndirectObject(parse_fixture_object(qpdf, text));
    node.replaceKey("/Parent", parent);
    if (!made.empty()) {
      made.back().replaceKey("/Next", node);
      node.replaceKey("/Prev", made.back());
    }
    made.push_back(node);
  }
  // Goes one level down only after the siblings are linked; each item is the parent of its own
  // children. An item without children ends the recursion and gets no /First, /Last or /Count.
  for (size_t i = 0; i < items.size(); ++i) {
    auto children = add_outline_items(qpdf, made[i], items[i].children);
    if (children.empty()) continue;
    made[i].replaceKey("/First", children.front());
    made[i].replaceKey("/Last", children.back());
    made[i].replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(children.size())));
  }
  return made;
}

}  // namespace

std::string with_outline(const std::string& pdf, const std::vector<FixtureBookmark>& items) {
  return edit_pdf(pdf, [&](QPDF& qpdf) {
    auto outlines = qpdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    auto top = add_outline_items(qpdf, outlines, items);
    if (!top.empty()) {
      outlines.replaceKey("/First", top.front());
      outlines.replaceKey("/Last", top.back());
      outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(top.size())));
    }
    // With no items the document still gets an outline dictionary, just without /First and /Last.
    qpdf.getRoot().replaceKey("/Outlines", outlines);
  });
}

std::string with_links(const std::string& pdf, int page, const std::vector<std::string>& links) {
  return edit_pdf(pdf, [&](QPDF& qpdf) {
    auto target = qpdf.getAllPages().at(static_cast<size_t>(page));
    auto annots = target.getKey("/Annots");
    // Existing annotations stay and the links are appended after them; a page without an array
    // starts with an empty one.
    if (!annots.isArray()) annots = QPDFObjectHandle::newArray();
    for (const std::string& link : links) {
      annots.appendItem(qpdf.makeIndirectObject(
          parse_fixture_object(qpdf, "<< /Type /Annot /Subtype /Link " + link + " >>")));
    }
    // A newly made array is not yet part of the page, so it has to be stored here.
    target.replaceKey("/Annots", annots);
  });
}
