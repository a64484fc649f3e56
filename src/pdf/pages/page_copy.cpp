#include "pdf/pages/page_copy.h"

#include <map>
#include <string>
#include <vector>

#include "pdf/pages/flat_page_tree.h"

namespace {

// The entries of a field dictionary that belong to the field, not to its
// widget annotation, when the two share one dictionary. "/AA" holds actions
// of both and goes to both.
constexpr const char* kFieldKeys[] = {"/FT", "/T",  "/TU", "/TM", "/Ff", "/V",  "/DV", "/Opt", "/TI",
                                      "/I",  "/MaxLen", "/Lock", "/SV", "/DA", "/Q", "/DS", "/RV"};

// Copies of stream objects made for one page, so that a stream listed twice
// is copied once.
using StreamCopies = std::map<QPDFObjGen, QPDFObjectHandle>;

QPDFObjectHandle copy_stream_once(QPDFObjectHandle stream, StreamCopies& copies) {
  if (!stream.isIndirect()) return stream.copyStream();
  auto [entry, added] = copies.try_emplace(stream.getObjGen());
  if (added) entry->second = stream.copyStream();
  return entry->second;
}

QPDFObjectHandle copied_contents(QPDFObjectHandle contents, StreamCopies& copies) {
  if (contents.isStream()) return copy_stream_once(contents, copies);
  if (!contents.isArray()) return contents;
  QPDFObjectHandle streams = QPDFObjectHandle::newArray();
  for (QPDFObjectHandle item : contents.aitems()) {
    streams.appendItem(item.isStream() ? copy_stream_once(item, copies) : item);
  }
  return streams;
}

// "/AP" with its streams copied: each of "/N", "/R", "/D" is a stream or a
// dictionary of streams by appearance state.
QPDFObjectHandle copied_appearances(QPDFObjectHandle appearances, StreamCopies& copies) {
  if (!appearances.isDictionary()) return appearances;
  QPDFObjectHandle copy = appearances.shallowCopy();
  for (const std::string& key : copy.getKeys()) {
    QPDFObjectHandle value = copy.getKey(key);
    if (value.isStream()) {
      copy.replaceKey(key, copy_stream_once(value, copies));
    } else if (value.isDictionary()) {
      QPDFObjectHandle states = value.shallowCopy();
      for (const std::string& state : states.getKeys()) {
        QPDFObjectHandle stream = states.getKey(state);
        if (stream.isStream()) states.replaceKey(state, copy_stream_once(stream, copies));
      }
      copy.replaceKey(key, states);
    }
  }
  return copy;
}

bool is_widget(QPDFObjectHandle annotation) {
  return annotation.getKey("/Subtype").isNameAndEquals("/Widget");
}

// Replaces every reference to from in the array stored under key of
// dictionary (a reference to an array is followed) by a reference to to.
void replace_in_array(QPDFObjectHandle dictionary, const char* key, QPDFObjectHandle from, QPDFObjectHandle to) {
  if (!dictionary.isDictionary()) return;
  QPDFObjectHandle array = dictionary.getKey(key);
  if (!array.isArray()) return;
  for (int i = 0; i < array.getArrayNItems(); ++i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    if (item.isIndirect() && item.getObjGen() == from.getObjGen()) array.setArrayItem(i, to);
  }
}

bool array_holds(QPDFObjectHandle array, QPDFObjectHandle object) {
  if (!array.isArray()) return false;
  for (QPDFObjectHandle item : array.aitems()) {
    if (item.isIndirect() && item.getObjGen() == object.getObjGen()) return true;
  }
  return false;
}

// A widget that is also a top-level field of the AcroForm becomes a kid of a
// new field dictionary holding its field entries, which takes its place in
// "/Fields" and "/CO". Anything else is left alone.
void split_merged_field(QPDF& qpdf, QPDFObjectHandle widget) {
  if (!widget.isIndirect() || widget.hasKey("/Parent")) return;
  QPDFObjectHandle form = qpdf.getRoot().getKey("/AcroForm");
  if (!form.isDictionary() || !array_holds(form.getKey("/Fields"), widget)) return;

  QPDFObjectHandle field = qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
  for (const char* key : kFieldKeys) {
    if (!widget.hasKey(key)) continue;
    field.replaceKey(key, widget.getKey(key));
    widget.removeKey(key);
  }
  if (widget.hasKey("/AA")) field.replaceKey("/AA", widget.getKey("/AA"));
  field.replaceKey("/Kids", QPDFObjectHandle::newArray({widget}));
  widget.replaceKey("/Parent", field);
  replace_in_array(form, "/Fields", widget, field);
  replace_in_array(form, "/CO", widget, field);
}

// The annotations of a page being copied: original id to copy, and the
// copies in the order of the page's "/Annots".
struct AnnotationCopies {
  std::map<QPDFObjGen, QPDFObjectHandle> by_original;
  std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> pairs;  // original, copy
};

QPDFObjectHandle copy_annotation(QPDF& qpdf, QPDFObjectHandle original, AnnotationCopies& copies) {
  if (!original.isIndirect()) {
    QPDFObjectHandle copy = original.shallowCopy();
    copies.pairs.emplace_back(original, copy);
    return copy;
  }
  auto [entry, added] = copies.by_original.try_emplace(original.getObjGen());
  if (added) {
    entry->second = qpdf.makeIndirectObject(original.shallowCopy());
    copies.pairs.emplace_back(original, entry->second);
  }
  return entry->second;
}

// Points the references of one annotation copy at the other copies and the
// new page, copies its appearance streams, and joins a widget to its field.
void fix_annotation_copy(QPDF& qpdf, QPDFObjectHandle original, QPDFObjectHandle copy, QPDFObjectHandle new_page,
                         AnnotationCopies& copies, StreamCopies& streams) {
  if (copy.hasKey("/P")) copy.replaceKey("/P", new_page);
  if (copy.hasKey("/AP")) copy.replaceKey("/AP", copied_appearances(copy.getKey("/AP"), streams));

  QPDFObjectHandle popup = copy.getKey("/Popup");
  if (popup.isIndirect() && popup.isDictionary()) {
    // A pop-up that the page does not list still belongs to its annotation.
    copy.replaceKey("/Popup", copy_annotation(qpdf, popup, copies));
  } else if (popup.isDictionary()) {
    // A pop-up written into its annotation was copied with it.
    QPDFObjectHandle parent = popup.getKey("/Parent");
    if (parent.isIndirect() && original.isIndirect() && parent.getObjGen() == original.getObjGen()) {
      popup.replaceKey("/Parent", copy);
    }
    if (popup.hasKey("/P")) popup.replaceKey("/P", new_page);
  }
  for (const char* key : {"/IRT", "/Parent"}) {
    QPDFObjectHandle target = copy.getKey(key);
    if (!target.isIndirect()) continue;
    if (auto found = copies.by_original.find(target.getObjGen()); found != copies.by_original.end()) {
      copy.replaceKey(key, found->second);
    }
  }

  if (is_widget(copy) && original.isIndirect()) {
    QPDFObjectHandle field = copy.getKey("/Parent");
    if (field.isDictionary() && !copies.by_original.contains(field.getObjGen())) {
      QPDFObjectHandle kids = field.getKey("/Kids");
      if (kids.isArray() && array_holds(kids, original)) kids.appendItem(copy);
    }
  }
}

}  // namespace

QPDFObjectHandle copy_page(QPDF& qpdf, QPDFObjectHandle page) {
  take_inherited_attributes(page);
  QPDFObjectHandle copy = qpdf.makeIndirectObject(page.shallowCopy());
  StreamCopies streams;
  if (copy.hasKey("/Contents")) copy.replaceKey("/Contents", copied_contents(copy.getKey("/Contents"), streams));

  QPDFObjectHandle annotations = page.getKey("/Annots");
  if (!annotations.isArray()) return copy;
  // Widgets that share their dictionary with a top-level field are split
  // first, so that every widget copy below has a field to join.
  for (QPDFObjectHandle annotation : annotations.aitems()) {
    if (annotation.isDictionary() && is_widget(annotation)) split_merged_field(qpdf, annotation);
  }

  AnnotationCopies copies;
  QPDFObjectHandle copied_list = QPDFObjectHandle::newArray();
  for (QPDFObjectHandle annotation : annotations.aitems()) {
    copied_list.appendItem(annotation.isDictionary() ? copy_annotation(qpdf, annotation, copies) : annotation);
  }
  // Fixing a copy may copy a pop-up the page does not list, which is then
  // fixed in turn.
  for (size_t i = 0; i < copies.pairs.size(); ++i) {
    auto [original, annotation_copy] = copies.pairs[i];
    fix_annotation_copy(qpdf, original, annotation_copy, copy, copies, streams);
  }
  copy.replaceKey("/Annots", copied_list);
  return copy;
}
