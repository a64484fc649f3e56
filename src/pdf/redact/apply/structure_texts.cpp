/*
 * Removes the texts of structure elements whose content a redaction took away, and cuts references
 * that would keep a replaced original in the file. The walk goes down from the structure tree
 * root, passing the page an element names on to its kids. Each kid reports whether it lost
 * content, and that answer travels back up, so texts are cleared from the deepest element towards
 * the top. One TreeWalk serves the whole tree and gathers the visited elements and the count of
 * changed ones.
 */
#include "pdf/redact/apply/structure_texts.h"

#include <optional>
#include <vector>

namespace {

constexpr int kMaxTreeDepth = 512;
const char* const kElementTexts[] = {"/Alt", "/ActualText", "/E", "/T"};

// Refers to the caller's maps without copying them, so both must outlive the walk.
struct TreeWalk {
  const std::map<QPDFObjGen, RemovedFromPage>& pages;
  const std::set<QPDFObjGen>& replaced;
  std::set<QPDFObjGen> visited;
  uint32_t changed = 0;

  bool removed(std::optional<QPDFObjGen> page, std::optional<QPDFObjGen> stream, QPDFObjectHandle mcid) const {
    if (!page || !mcid.isInteger()) return false;
    auto found = pages.find(*page);
    if (found == pages.end()) return false;
    // The stream is part of the key because MCIDs are numbered per content stream: MCID 3 of a
    // form is not MCID 3 of the page, whose own content has no stream id here.
    return found->second.whole_page || found->second.content.contains(MarkedContentRef{stream, mcid.getIntValueAsInt()});
  }

  static std::optional<QPDFObjGen> page_of(QPDFObjectHandle dict, std::optional<QPDFObjGen> inherited) {
    QPDFObjectHandle page = dict.getKey("/Pg");
    // An element without a page reference of its own takes the page of the nearest element above
    // that has one.
    return page.isIndirect() ? std::optional(page.getObjGen()) : inherited;
  }

  // kept: the content is untouched. hit: content was lost but the entry stays in "/K". dropped:
  // the entry itself must go. The last two both cost the element its texts.
  enum class Kid { kept, hit, dropped };

  // The kid's content on a page whose drawing of the stream or object was
  // replaced by a redacted copy, or on a rasterised page: the reference
  // would keep the unredacted original in the file.
  bool names_replaced(QPDFObjectHandle target, std::optional<QPDFObjGen> page) const {
    if (!target.isIndirect() || !page) return false;
    auto found = pages.find(*page);
    if (found == pages.end()) return false;
    // A rasterised page draws no stream of its own any more.
    return replaced.contains(target.getObjGen()) || (found->second.whole_page && target.isStream());
  }

  Kid kid(QPDFObjectHandle item, std::optional<QPDFObjGen> page, int depth) {
    // A bare number is an MCID in the page's own content, hence no stream.
    if (item.isInteger()) return removed(page, std::nullopt, item) ? Kid::hit : Kid::kept;
    if (!item.isDictionary()) return Kid::kept;
    QPDFObjectHandle type = item.getKey("/Type");
    if (type.isNameAndEquals("/MCR")) {
      QPDFObjectHandle stream = item.getKey("/Stm");
      page = page_of(item, page);
      if (names_replaced(stream, page)) return Kid::dropped;
      const std::optional<QPDFObjGen> stream_id =
          stream.isIndirect() ? std::optional(stream.getObjGen()) : std::nullopt;
      return removed(page, stream_id, item.getKey("/MCID")) ? Kid::hit : Kid::kept;
    }
    if (type.isNameAndEquals("/OBJR")) {
      QPDFObjectHandle object = item.getKey("/Obj");
      if (names_replaced(object, page_of(item, page))) return Kid::dropped;
      // A reference to a deleted object keeps its object number but resolves to null, which tells
      // it apart from a missing "/Obj".
      return object.isIndirect() && object.isNull() ? Kid::hit : Kid::kept;
    }
    return element(item, page, depth + 1) ? Kid::hit : Kid::kept;
  }

  bool element(QPDFObjectHandle dict, std::optional<QPDFObjGen> page, int depth) {
    if (depth > kMaxTreeDepth) return false;
    // Ends cycles among indirect elements; the depth limit above bounds the recursion for direct
    // ones, which have no id.
    if (dict.isIndirect() && !visited.insert(dict.getObjGen()).second) return false;
    page = page_of(dict, page);
    QPDFObjectHandle kids = dict.getKey("/K");
    bool hit = false;
    if (kids.isArray()) {
      std::vector<QPDFObjectHandle> kept;
      bool dropped = false;
      for (QPDFObjectHandle item : kids.aitems()) {
        const Kid outcome = kid(item, page, depth);
        // The loop goes on after a hit, because every kid has to be walked for its own subtree to
        // be cleared and its references cut.
        hit = hit || outcome != Kid::kept;
        if (outcome == Kid::dropped) {
          dropped = true;
        } else {
          kept.push_back(item);
        }
      }
      if (dropped) dict.replaceKey("/K", QPDFObjectHandle::newArray(kept));
    } else {
      // "/K" may be a single entry instead of an array; a missing one reads as null and counts as
      // kept.
      const Kid outcome = kid(kids, page, depth);
      hit = outcome != Kid::kept;
      if (outcome == Kid::dropped) dict.removeKey("/K");
    }
    if (hit) {
      bool any = false;
      for (const char* key : kElementTexts) {
        if (!dict.hasKey(key)) continue;
        dict.removeKey(key);
        any = true;
      }
      // Counts elements, not keys: one that loses both "/Alt" and "/T" adds 1.
      if (any) ++changed;
    }
    // Reported even when the element had no text to remove, so that the elements above it are
    // still cleared.
    return hit;
  }
};

}  // namespace

uint32_t clear_structure_texts(QPDF& document, const std::map<QPDFObjGen, RemovedFromPage>& pages,
                               const std::set<QPDFObjGen>& replaced) {
  QPDFObjectHandle root = document.getRoot().getKey("/StructTreeRoot");
  if (!root.isDictionary()) return 0;
  TreeWalk walk{pages, replaced, {}, 0};
  QPDFObjectHandle kids = root.getKey("/K");
  if (kids.isArray()) {
    for (QPDFObjectHandle item : kids.aitems()) {
      // No page is known at the top, so each element has to name one itself or leave it to its
      // descendants.
      if (item.isDictionary()) walk.element(item, std::nullopt, 0);
    }
  } else if (kids.isDictionary()) {
    walk.element(kids, std::nullopt, 0);
  }
  return walk.changed;
}
