#include "pdf/pages/page_destinations.h"

#include <exception>
#include <string>

#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include "pdf/objects/object_writers.h"

namespace {

// The key of the mark that stands for a page of the source document while
// its annotations are copied; it never reaches a written file.
constexpr const char* kPageMark = "/QvPage";
// Outline entries read at most (the outline reader's own budget).
constexpr int kMaxOutlineEntries = 20000;

// The array a named destination's value holds: the value itself, or its
// "/D".
std::optional<QPDFObjectHandle> array_of(QPDFObjectHandle value) {
  if (value.isArray()) return value;
  if (value.isDictionary() && value.getKey("/D").isArray()) return value.getKey("/D");
  return std::nullopt;
}

// The same value with another array: the array itself, or a copy of the
// dictionary holding it under "/D".
QPDFObjectHandle with_array(QPDFObjectHandle value, QPDFObjectHandle array) {
  if (!value.isDictionary()) return array;
  QPDFObjectHandle copy = value.shallowCopy();
  copy.replaceKey("/D", array);
  return copy;
}

// A direct copy of a destination array with another first element.
QPDFObjectHandle with_page(QPDFObjectHandle array, QPDFObjectHandle page) {
  std::vector<QPDFObjectHandle> items = array.getArrayAsVector();
  if (items.empty()) return array;
  items[0] = page;
  return QPDFObjectHandle::newArray(items);
}

// The named destinations of a document: the catalog's "/Dests" dictionary
// by name (without its slash) and the "/Dests" name tree by UTF-8 key.
class NamedDestinations {
 public:
  explicit NamedDestinations(QPDF& qpdf) : qpdf_(qpdf) {
    QPDFObjectHandle root = qpdf.getRoot();
    QPDFObjectHandle dests = root.getKey("/Dests");
    if (dests.isDictionary()) {
      for (const auto& [key, value] : dests.ditems()) by_name_.emplace(key.substr(1), value);
    }
    QPDFObjectHandle names = root.getKey("/Names");
    QPDFObjectHandle tree = names.isDictionary() ? names.getKey("/Dests") : QPDFObjectHandle::newNull();
    if (!tree.isDictionary()) return;
    try {
      QPDFNameTreeObjectHelper helper(tree, qpdf, false);
      for (const auto& [key, value] : helper) by_string_.emplace(key, value);
      tree_ = tree;
    } catch (const std::exception&) {
      // A tree that cannot be read is neither used nor changed.
      by_string_.clear();
    }
  }

  // The value a name or string stands for; none when it names nothing.
  std::optional<QPDFObjectHandle> find(QPDFObjectHandle destination) const {
    if (destination.isName()) {
      const std::string name = destination.getName().substr(1);
      if (auto found = by_name_.find(name); found != by_name_.end()) return found->second;
      if (auto found = by_string_.find(name); found != by_string_.end()) return found->second;
    } else if (destination.isString()) {
      const std::string key = destination.getUTF8Value();
      if (auto found = by_string_.find(key); found != by_string_.end()) return found->second;
      if (auto found = by_name_.find(key); found != by_name_.end()) return found->second;
    }
    return std::nullopt;
  }

  // The explicit array a destination value stands for.
  std::optional<QPDFObjectHandle> explicit_array(QPDFObjectHandle destination) const {
    if (destination.isArray()) return destination;
    auto value = find(destination);
    if (!value) return std::nullopt;
    return array_of(*value);
  }

  // Calls judge on each named destination's array; an answer of none
  // removes the entry, an array replaces it. Answers the names removed.
  template <class Judge>
  std::set<std::string> rewrite(Judge judge) {
    std::set<std::string> removed;
    QPDFObjectHandle dests = qpdf_.getRoot().getKey("/Dests");
    for (auto& [name, value] : by_name_) {
      auto array = array_of(value);
      if (!array) continue;
      auto verdict = judge(*array);
      if (!verdict) {
        dests.removeKey("/" + name);
        removed.insert(name);
      } else if (!verdict->isSameObjectAs(*array)) {
        dests.replaceKey("/" + name, with_array(value, *verdict));
      }
    }
    if (!tree_) return removed;
    QPDFNameTreeObjectHelper helper(*tree_, qpdf_, false);
    for (auto& [key, value] : by_string_) {
      auto array = array_of(value);
      if (!array) continue;
      auto verdict = judge(*array);
      if (!verdict) {
        helper.remove(key);
        removed.insert(key);
      } else if (!verdict->isSameObjectAs(*array)) {
        helper.insert(key, with_array(value, *verdict));
      }
    }
    return removed;
  }

 private:
  QPDF& qpdf_;
  std::map<std::string, QPDFObjectHandle> by_name_;
  std::map<std::string, QPDFObjectHandle> by_string_;
  std::optional<QPDFObjectHandle> tree_;
};

// Where a link, another annotation or an outline entry keeps its
// destination: "/Dest", else the "/D" of a go-to action "/A".
enum class Slot { none, dest, action };

struct HeldDestination {
  Slot slot = Slot::none;
  QPDFObjectHandle value;
};

HeldDestination held_destination(QPDFObjectHandle item) {
  if (!item.isDictionary()) return {};
  if (item.hasKey("/Dest")) return {Slot::dest, item.getKey("/Dest")};
  QPDFObjectHandle action = item.getKey("/A");
  if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo") && action.hasKey("/D")) {
    return {Slot::action, action.getKey("/D")};
  }
  return {};
}

void drop_destination(QPDFObjectHandle item, Slot slot) {
  if (slot == Slot::dest) item.removeKey("/Dest");
  if (slot == Slot::action) item.removeKey("/A");
}

// Stores the destination in the slot; a go-to action is copied first, so an
// action shared with other items keeps its own.
void put_destination(QPDFObjectHandle item, Slot slot, QPDFObjectHandle destination) {
  if (slot == Slot::dest) item.replaceKey("/Dest", destination);
  if (slot != Slot::action) return;
  QPDFObjectHandle action = item.getKey("/A").shallowCopy();
  action.replaceKey("/D", destination);
  item.replaceKey("/A", action);
}

bool is_link(QPDFObjectHandle annotation) { return annotation.getKey("/Subtype").isNameAndEquals("/Link"); }

// Calls visit on every outline entry, depth first, each once, within the
// outline reader's budget.
template <class Visit>
void for_each_outline_entry(QPDF& qpdf, Visit visit) {
  QPDFObjectHandle outlines = qpdf.getRoot().getKey("/Outlines");
  if (!outlines.isDictionary()) return;
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> pending = {outlines.getKey("/First")};
  int budget = kMaxOutlineEntries;
  while (!pending.empty() && budget > 0) {
    QPDFObjectHandle entry = pending.back();
    pending.pop_back();
    while (entry.isDictionary() && budget-- > 0) {
      if (entry.isIndirect() && !seen.insert(entry.getObjGen()).second) break;
      visit(entry);
      pending.push_back(entry.getKey("/First"));
      entry = entry.getKey("/Next");
    }
  }
}

// What becomes of a destination when pages leave: none when it led to a
// page that left, else the array to keep (the same array, or a copy with the
// page's new number).
std::optional<QPDFObjectHandle> after_removal(QPDFObjectHandle array, const PageRemoval& removal) {
  if (array.getArrayNItems() == 0) return array;
  QPDFObjectHandle page = array.getArrayItem(0);
  if (page.isIndirect()) {
    if (removal.removed.contains(page.getObjGen())) return std::nullopt;
    return array;
  }
  if (!page.isInteger()) return array;
  const long long number = page.getIntValue();
  if (number < 0 || static_cast<unsigned long long>(number) >= removal.new_index.size()) return array;
  const auto moved = removal.new_index[static_cast<size_t>(number)];
  if (!moved) return std::nullopt;
  if (*moved == number) return array;
  return with_page(array, QPDFObjectHandle::newInteger(*moved));
}

enum class Outcome { kept, changed, dropped };

// Applies the removal to one item's destination: a named one follows its
// named destination (dropped when that was removed), an explicit one is
// judged by after_removal. A dropped destination leaves the item.
Outcome settle_after_removal(QPDFObjectHandle item, const std::set<std::string>& removed_names,
                             const PageRemoval& removal) {
  const HeldDestination held = held_destination(item);
  if (held.slot == Slot::none) return Outcome::kept;
  QPDFObjectHandle value = held.value;
  if (value.isName() || value.isString()) {
    const std::string key = value.isName() ? value.getName().substr(1) : value.getUTF8Value();
    if (!removed_names.contains(key)) return Outcome::kept;
    drop_destination(item, held.slot);
    return Outcome::dropped;
  }
  auto array = array_of(value);
  if (!array) return Outcome::kept;
  auto verdict = after_removal(*array, removal);
  if (!verdict) {
    drop_destination(item, held.slot);
    return Outcome::dropped;
  }
  if (verdict->isSameObjectAs(*array)) return Outcome::kept;
  put_destination(item, held.slot, with_array(value, *verdict));
  return Outcome::changed;
}

// The page a marked destination leads to, by its index in the source.
std::optional<uint32_t> marked_page(QPDFObjectHandle destination) {
  if (!destination.isArray() || destination.getArrayNItems() == 0) return std::nullopt;
  QPDFObjectHandle mark = destination.getArrayItem(0);
  if (!mark.isDictionary() || !mark.getKey(kPageMark).isInteger()) return std::nullopt;
  const long long index = mark.getKey(kPageMark).getIntValue();
  if (index < 0 || index > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(index);
}

// Points a marked destination at the copy of its page; answers false when
// the destination was marked but its page was not copied (it is then gone).
bool settle_marked_destination(QPDFObjectHandle item, const std::map<uint32_t, QPDFObjectHandle>& copies) {
  const HeldDestination held = held_destination(item);
  if (held.slot == Slot::none) return true;
  const auto index = marked_page(held.value);
  if (!index) return true;
  if (auto copy = copies.find(*index); copy != copies.end()) {
    put_destination(item, held.slot, with_page(held.value, copy->second));
    return true;
  }
  drop_destination(item, held.slot);
  return false;
}

}  // namespace

void drop_destinations_to_removed_pages(QPDF& qpdf, const PageRemoval& removal) {
  NamedDestinations named(qpdf);
  const std::set<std::string> removed_names =
      named.rewrite([&](QPDFObjectHandle array) { return after_removal(array, removal); });

  for (QPDFObjectHandle page : qpdf.getAllPages()) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    std::vector<QPDFObjectHandle> kept;
    bool links_dropped = false;
    for (QPDFObjectHandle annotation : annots.getArrayAsVector()) {
      if (settle_after_removal(annotation, removed_names, removal) == Outcome::dropped && is_link(annotation)) {
        links_dropped = true;
        continue;
      }
      kept.push_back(annotation);
    }
    if (links_dropped) set_page_annots(page, kept);
  }
  for_each_outline_entry(qpdf, [&](QPDFObjectHandle entry) { settle_after_removal(entry, removed_names, removal); });

  QPDFObjectHandle root = qpdf.getRoot();
  QPDFObjectHandle open = root.getKey("/OpenAction");
  if (open.isArray()) {
    auto verdict = after_removal(open, removal);
    if (!verdict) root.removeKey("/OpenAction");
    else if (!verdict->isSameObjectAs(open)) root.replaceKey("/OpenAction", *verdict);
  } else if (open.isDictionary()) {
    // The action is the catalog's own entry here: dropping its destination
    // drops the action.
    QPDFObjectHandle holder = QPDFObjectHandle::newDictionary();
    holder.replaceKey("/A", open);
    if (settle_after_removal(holder, removed_names, removal) == Outcome::dropped) {
      root.removeKey("/OpenAction");
    } else if (!holder.getKey("/A").isSameObjectAs(open)) {
      root.replaceKey("/OpenAction", holder.getKey("/A"));
    }
  }
}

void mark_destinations_for_copy(QPDF& source, std::span<const uint32_t> indices) {
  std::vector<QPDFObjectHandle> pages = source.getAllPages();
  std::map<QPDFObjGen, uint32_t> index_of;
  for (uint32_t index = 0; index < pages.size(); ++index) index_of.emplace(pages[index].getObjGen(), index);
  NamedDestinations named(source);
  for (const uint32_t index : indices) {
    if (index >= pages.size()) continue;
    QPDFObjectHandle annots = pages[index].getKey("/Annots");
    if (!annots.isArray()) continue;
    for (QPDFObjectHandle annotation : annots.aitems()) {
      const HeldDestination held = held_destination(annotation);
      if (held.slot == Slot::none) continue;
      auto array = named.explicit_array(held.value);
      if (!array || array->getArrayNItems() == 0) continue;
      QPDFObjectHandle page = array->getArrayItem(0);
      std::optional<uint32_t> target;
      if (page.isIndirect()) {
        if (auto found = index_of.find(page.getObjGen()); found != index_of.end()) target = found->second;
      } else if (page.isInteger() && page.getIntValue() >= 0 &&
                 static_cast<unsigned long long>(page.getIntValue()) < pages.size()) {
        target = static_cast<uint32_t>(page.getIntValue());
      }
      if (!target) continue;
      QPDFObjectHandle mark = QPDFObjectHandle::newDictionary();
      mark.replaceKey(kPageMark, QPDFObjectHandle::newInteger(*target));
      put_destination(annotation, held.slot, with_page(*array, mark));
    }
  }
}

void resolve_copied_destinations(QPDF& target, int highest_before, const std::vector<QPDFObjectHandle>& copied_pages,
                                 const std::map<uint32_t, QPDFObjectHandle>& copies) {
  for (QPDFObjectHandle page : copied_pages) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    std::vector<QPDFObjectHandle> kept;
    bool links_dropped = false;
    for (QPDFObjectHandle annotation : annots.getArrayAsVector()) {
      if (!settle_marked_destination(annotation, copies) && is_link(annotation)) {
        links_dropped = true;
        continue;
      }
      kept.push_back(annotation);
    }
    if (links_dropped) set_page_annots(page, kept);
  }
  // Copied annotations on no copied page (a widget of a field that came
  // along, a pop-up's parent) keep no mark either.
  for (QPDFObjectHandle object : target.getAllObjects()) {
    if (object.getObjectID() <= highest_before || !object.isDictionary() || object.isStream()) continue;
    settle_marked_destination(object, copies);
  }
}
