/*
 * Finds the places outside page content where redacted terms still occur. Each finder walks one
 * structure of the document and tests its strings through RedactedTerms. The bookmark, link, field
 * and comment finders return the objects themselves, so a caller can edit what was found, while
 * remaining_places reduces all results to place names. The annotation finders work on a list made
 * once by page_annotations. Nothing here changes the document.
 */
#include "pdf/redact/apply/remaining_terms.h"

#include <exception>
#include <set>
#include <string>

#include "lib/unicode_text.h"

#include "pdf/objects/stream_data.h"
#include "pdf/objects/text_string.h"

namespace {

// Bounds the outline and field walks. It counts handles taken off the stack, null links and
// repeats included, so it also ends a loop of direct objects, which have no id to remember.
constexpr size_t kMaxWalk = 100'000;

// A string, or any string in an array (nested once, as choice options are).
bool strings_hold(QPDFObjectHandle value, const RedactedTerms& terms, int depth = 0) {
  if (value.isString()) return terms.found_in(string_object_text(value));
  // Arrays are opened at depths 0 and 1 only. For options such as [[(a) (b)]] the outer array is
  // depth 0, the pair depth 1 and its strings depth 2, which are still read; an array at depth 2
  // is passed over.
  if (!value.isArray() || depth > 1) return false;
  for (auto& item : value.aitems()) {
    if (strings_hold(item, terms, depth + 1)) return true;
  }
  return false;
}

bool any_key_holds(QPDFObjectHandle dict, std::initializer_list<const char*> keys, const RedactedTerms& terms) {
  for (const char* key : keys) {
    // A missing key reads as null, which is neither string nor array and so counts as not holding
    // a term.
    if (strings_hold(dict.getKey(key), terms)) return true;
  }
  return false;
}

bool in_info(QPDF& qpdf, const RedactedTerms& terms) {
  QPDFObjectHandle info = qpdf.getTrailer().getKey("/Info");
  if (!info.isDictionary()) return false;
  for (auto& [key, value] : info.ditems()) {
    if (strings_hold(value, terms)) return true;
  }
  return false;
}

// XML text with its character references and predefined entities read.
std::string xml_text(std::string_view xml) {
  std::string out;
  for (size_t i = 0; i < xml.size(); ++i) {
    if (xml[i] != '&') {
      out.push_back(xml[i]);
      continue;
    }
    const size_t end = xml.find(';', i);
    // An ampersand with no semicolon within 12 characters is ordinary text: it is copied and the
    // scan goes on with the next character. The longest code point reference in plain form,
    // "&#x10FFFF;", has its semicolon at distance 9 and fits.
    if (end == std::string_view::npos || end - i > 12) {
      out.push_back(xml[i]);
      continue;
    }
    const std::string_view name = xml.substr(i + 1, end - i - 1);
    static const std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool read = false;
    for (const auto& [entity, c] : kNamed) {
      if (name == entity) {
        out.push_back(c);
        read = true;
      }
    }
    if (!read && name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      try {
        // "&#x41;" gives the name "#x41", of which "41" is read in base 16 as 65; "&#65;" gives
        // "65" in base 10, the same letter A. stoul throws when there are no digits or the number
        // overflows, and the reference then stays as literal text.
        const unsigned long code = std::stoul(std::string(name.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10);
        // Zero and values above the last Unicode code point are refused and also stay literal.
        if (code > 0 && code <= 0x10FFFF) {
          append_utf8(out, static_cast<char32_t>(code));
          read = true;
        }
      } catch (const std::exception&) {
      }
    }
    if (!read) {
      out.push_back(xml[i]);
      continue;
    }
    // Continues after the semicolon, so what was just written is not read again: "&amp;lt;"
    // becomes "&lt;" and not "<".
    i = end;
  }
  return out;
}

bool in_metadata(QPDF& qpdf, const RedactedTerms& terms) {
  std::set<QPDFObjGen> seen;
  // All objects are searched, not just the catalog, because pages, images and others can carry a
  // metadata stream of their own.
  for (QPDFObjectHandle& object : qpdf.getAllObjects()) {
    QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
    if (!dict.isDictionary()) continue;
    QPDFObjectHandle metadata = dict.getKey("/Metadata");
    // Several objects may share one metadata stream; its id makes sure it is decoded and searched
    // once.
    if (!metadata.isStream() || !seen.insert(metadata.getObjGen()).second) continue;
    const Bytes bytes = decoded_stream_content(metadata);
    if (terms.found_in(xml_text({reinterpret_cast<const char*>(bytes.data()), bytes.size()}))) return true;
  }
  return false;
}

}  // namespace

std::vector<QPDFObjectHandle> bookmarks_holding(QPDF& qpdf, const RedactedTerms& terms) {
  std::vector<QPDFObjectHandle> found;
  QPDFObjectHandle outlines = qpdf.getRoot().getKey("/Outlines");
  if (terms.empty() || !outlines.isDictionary()) return found;
  std::vector<QPDFObjectHandle> pending{outlines.getKey("/First")};
  std::set<QPDFObjGen> seen;
  size_t visits = 0;
  while (!pending.empty() && ++visits <= kMaxWalk) {
    QPDFObjectHandle item = pending.back();
    pending.pop_back();
    if (!item.isDictionary()) continue;
    // An outline whose links lead back to an earlier item would otherwise be walked again and its
    // items reported twice.
    if (item.isIndirect() && !seen.insert(item.getObjGen()).second) continue;
    if (strings_hold(item.getKey("/Title"), terms)) found.push_back(item);
    pending.push_back(item.getKey("/Next"));
    // Pushed last and so taken first: an item's children come before its next sibling, which gives
    // the results in outline order.
    pending.push_back(item.getKey("/First"));
  }
  return found;
}

std::vector<QPDFObjectHandle> page_annotations(QPDF& qpdf) {
  std::vector<QPDFObjectHandle> found;
  try {
    // Walking the pages can throw on a damaged tree. The list is declared outside the try block,
    // so annotations gathered before that are still returned.
    for (QPDFObjectHandle page : qpdf.getAllPages()) {
      QPDFObjectHandle annots = page.getKey("/Annots");
      if (!annots.isArray()) continue;
      for (auto& annot : annots.aitems()) {
        if (annot.isDictionary()) found.push_back(annot);
      }
    }
  } catch (const std::exception&) {  // a page tree qpdf cannot walk
  }
  return found;
}

std::vector<QPDFObjectHandle> links_holding(const std::vector<QPDFObjectHandle>& annotations,
                                            const RedactedTerms& terms) {
  std::vector<QPDFObjectHandle> found;
  for (QPDFObjectHandle annot : annotations) {
    if (!annot.getKey("/Subtype").isNameAndEquals("/Link")) continue;
    QPDFObjectHandle action = annot.getKey("/A");
    // A link that only jumps within the document has no "/URI" string and is never reported.
    if (action.isDictionary() && strings_hold(action.getKey("/URI"), terms)) found.push_back(annot);
  }
  return found;
}

std::vector<QPDFObjectHandle> fields_holding(QPDF& qpdf, const RedactedTerms& terms) {
  std::vector<QPDFObjectHandle> found;
  QPDFObjectHandle form = qpdf.getRoot().getKey("/AcroForm");
  if (terms.empty() || !form.isDictionary()) return found;
  std::vector<QPDFObjectHandle> pending;
  if (QPDFObjectHandle fields = form.getKey("/Fields"); fields.isArray()) pending = fields.getArrayAsVector();
  std::set<QPDFObjGen> seen;
  size_t visits = 0;
  while (!pending.empty() && ++visits <= kMaxWalk) {
    // Taken from the back, so the fields are not returned in document order.
    QPDFObjectHandle node = pending.back();
    pending.pop_back();
    if (!node.isDictionary()) continue;
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second) continue;
    if (any_key_holds(node, {"/V", "/DV", "/Opt", "/TU"}, terms)) found.push_back(node);
    // The kids are walked even when the node itself matched, since each may hold a value or
    // tooltip of its own.
    if (QPDFObjectHandle kids = node.getKey("/Kids"); kids.isArray()) {
      for (auto& kid : kids.aitems()) pending.push_back(kid);
    }
  }
  return found;
}

std::vector<QPDFObjectHandle> comments_holding(const std::vector<QPDFObjectHandle>& annotations,
                                               const RedactedTerms& terms) {
  std::vector<QPDFObjectHandle> found;
  for (QPDFObjectHandle annot : annotations) {
    QPDFObjectHandle subtype = annot.getKey("/Subtype");
    // Links are judged by their address in links_holding, and widgets belong to the form, which
    // fields_holding searches.
    if (subtype.isNameAndEquals("/Link") || subtype.isNameAndEquals("/Widget")) continue;
    if (any_key_holds(annot, {"/Contents", "/Subj", "/T", "/RC"}, terms)) found.push_back(annot);
  }
  return found;
}

std::vector<std::string> remaining_places(QPDF& qpdf, const RedactedTerms& terms) {
  std::vector<std::string> places;
  // Without terms nothing can match, so the scan of all objects for metadata is spared.
  if (terms.empty()) return places;
  const std::vector<QPDFObjectHandle> annotations = page_annotations(qpdf);
  if (!bookmarks_holding(qpdf, terms).empty()) places.push_back("bookmarks");
  if (in_info(qpdf, terms)) places.push_back("info");
  if (in_metadata(qpdf, terms)) places.push_back("metadata");
  if (!links_holding(annotations, terms).empty()) places.push_back("links");
  if (!fields_holding(qpdf, terms).empty()) places.push_back("fields");
  if (!comments_holding(annotations, terms).empty()) places.push_back("annotations");
  return places;
}
