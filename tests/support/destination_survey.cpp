/*
 * Reads a PDF with qpdf and reduces its navigation and form structure to page indices, counts and
 * names. survey_destinations first fills a Reader with page numbers and named destinations,
 * because links, outline entries and the open action resolve through those two maps. The pass over
 * the links also records which annotations sit on pages, and the form walk later sorts fields by
 * that set. expanded_file_text stands apart: it rewrites a file uncompressed in memory.
 */
#include "support/destination_survey.h"

#include <set>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

struct Reader {
  QPDF& qpdf;
  std::map<QPDFObjGen, int> page_index;
  std::map<std::string, QPDFObjectHandle> names;

  int page_of_array(QPDFObjectHandle array) const {
    if (!array.isArray() || array.getArrayNItems() == 0) return kNowhere;
    QPDFObjectHandle page = array.getArrayItem(0);
    // A reference counts only if its object is in the page tree, so one to a removed page finds no
    // entry and gives kNowhere.
    if (page.isIndirect()) {
      auto found = page_index.find(page.getObjGen());
      return found == page_index.end() ? kNowhere : found->second;
    }
    // A plain integer is taken as a 0-based page index: in a file of 3 pages, 2 gives page 2 and 3
    // gives kNowhere.
    if (page.isInteger() && page.getIntValue() >= 0 && page.getIntValue() < static_cast<long long>(page_index.size())) {
      return static_cast<int>(page.getIntValue());
    }
    return kNowhere;
  }

  int page_of_value(QPDFObjectHandle value) const {
    // A named destination is either the array itself or a dictionary that keeps the array under
    // /D.
    if (value.isDictionary()) value = value.getKey("/D");
    return page_of_array(value);
  }

  int page_of_destination(QPDFObjectHandle destination) const {
    if (destination.isName() || destination.isString()) {
      // qpdf returns names with their leading slash, while the keys of names are stored without
      // it.
      const std::string key = destination.isName() ? destination.getName().substr(1) : destination.getUTF8Value();
      auto found = names.find(key);
      return found == names.end() ? kNowhere : page_of_value(found->second);
    }
    return page_of_array(destination);
  }

  // kNoTarget when the item holds no local destination.
  int target(QPDFObjectHandle item) const {
    // /Dest wins over /A when an item has both. A GoTo action without a usable /D gives kNowhere,
    // not kNoTarget.
    if (item.hasKey("/Dest")) return page_of_destination(item.getKey("/Dest"));
    QPDFObjectHandle action = item.getKey("/A");
    if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo")) {
      return page_of_destination(action.getKey("/D"));
    }
    return kNoTarget;
  }
};

// Follows siblings in the loop and children by recursion, so an entry comes before its children
// and they come before its next sibling. The one seen set serves the whole walk, which ends loops
// made through /First or /Next.
void walk_outline(const Reader& reader, QPDFObjectHandle entry, std::set<QPDFObjGen>& seen,
                  std::vector<std::pair<std::string, int>>& out) {
  while (entry.isDictionary() && (!entry.isIndirect() || seen.insert(entry.getObjGen()).second)) {
    out.emplace_back(entry.getKey("/Title").isString() ? entry.getKey("/Title").getUTF8Value() : "",
                     reader.target(entry));
    walk_outline(reader, entry.getKey("/First"), seen, out);
    entry = entry.getKey("/Next");
  }
}

// Stops at a reference instead of following it, since the caller passes the objects of the file
// one by one; top lets such a starting object be opened although it is indirect itself.
// Occurrences are counted, not distinct objects: two array items naming the same absent object add
// 2.
void count_missing(QPDFObjectHandle object, const std::map<QPDFObjGen, QPDFXRefEntry>& xref, bool top, int& missing) {
  if (!top && object.isIndirect()) {
    if (!xref.contains(object.getObjGen())) ++missing;
    return;
  }
  if (object.isStream()) object = object.getDict();
  if (object.isArray()) {
    for (QPDFObjectHandle item : object.aitems()) count_missing(item, xref, false, missing);
  } else if (object.isDictionary()) {
    for (auto& [key, value] : object.ditems()) count_missing(value, xref, false, missing);
  }
}

// Builds the qualified name on the way down: parent "form" and /T "name" give "form.name", and a
// node without /T keeps its parent's name. The seen set stops loops through /Kids.
void walk_fields(QPDFObjectHandle node, const std::string& parent_name, const std::set<QPDFObjGen>& placed,
                 std::set<QPDFObjGen>& seen, DestinationSurvey& survey) {
  if (!node.isDictionary() || (node.isIndirect() && !seen.insert(node.getObjGen()).second)) return;
  std::string name = parent_name;
  if (node.getKey("/T").isString()) {
    name = (name.empty() ? "" : name + ".") + node.getKey("/T").getUTF8Value();
  }
  bool has_widget = false, widget_placed = false, has_child_fields = false;
  QPDFObjectHandle kids = node.getKey("/Kids");
  std::vector<QPDFObjectHandle> widgets;
  if (kids.isArray()) {
    for (QPDFObjectHandle kid : kids.aitems()) {
      // A kid with its own /T is a field, and so is an untitled one that has /Kids and is not a
      // widget. Other kids are taken as widgets of this node.
      if (kid.hasKey("/T") || (!kid.getKey("/Subtype").isNameAndEquals("/Widget") && kid.hasKey("/Kids"))) {
        has_child_fields = true;
        walk_fields(kid, name, placed, seen, survey);
      } else {
        widgets.push_back(kid);
      }
    }
  } else if (node.getKey("/Subtype").isNameAndEquals("/Widget")) {
    widgets.push_back(node);
  }
  for (QPDFObjectHandle widget : widgets) {
    has_widget = true;
    // One placed widget is enough. placed holds object ids, so a direct widget can never match.
    widget_placed = widget_placed || (widget.isIndirect() && placed.contains(widget.getObjGen()));
  }
  // A node with nothing but child fields only groups them and is not listed. A node with neither
  // widgets nor child fields goes on to unplaced_fields.
  if (!has_widget && has_child_fields) return;
  (widget_placed ? survey.placed_fields : survey.unplaced_fields).push_back(name);
}

}  // namespace

DestinationSurvey survey_destinations(const std::filesystem::path& file) {
  QPDF qpdf;
  qpdf.setSuppressWarnings(true);
  qpdf.processFile(file.c_str());
  Reader reader{qpdf, {}, {}};
  const std::vector<QPDFObjectHandle> pages = qpdf.getAllPages();
  for (size_t i = 0; i < pages.size(); ++i) reader.page_index.emplace(pages[i].getObjGen(), static_cast<int>(i));
  QPDFObjectHandle root = qpdf.getRoot();
  if (root.getKey("/Dests").isDictionary()) {
    for (auto& [key, value] : root.getKey("/Dests").ditems()) reader.names.emplace(key.substr(1), value);
  }
  QPDFObjectHandle names = root.getKey("/Names");
  // emplace keeps the first value for a key, so an entry of the older /Dests dictionary wins over
  // a name tree entry with the same name.
  if (names.isDictionary() && names.getKey("/Dests").isDictionary()) {
    // The false turns off qpdf's automatic repair, so the tree is read as it was saved.
    for (auto& [key, value] : QPDFNameTreeObjectHelper(names.getKey("/Dests"), qpdf, false)) {
      reader.names.emplace(key, value);
    }
  }

  DestinationSurvey survey;
  std::set<QPDFObjGen> placed;
  for (QPDFObjectHandle page : pages) {
    // Added before /Annots is looked at, so that links[i] belongs to page i even when the page has
    // no annotations.
    survey.links.emplace_back();
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    for (QPDFObjectHandle annotation : annots.aitems()) {
      // Recorded before the /Link filter because the form walk needs the widgets as well.
      if (annotation.isIndirect()) placed.insert(annotation.getObjGen());
      if (!annotation.getKey("/Subtype").isNameAndEquals("/Link")) continue;
      if (const int target = reader.target(annotation); target != kNoTarget) survey.links.back().push_back(target);
    }
  }
  std::set<QPDFObjGen> seen;
  QPDFObjectHandle outlines = root.getKey("/Outlines");
  if (outlines.isDictionary()) walk_outline(reader, outlines.getKey("/First"), seen, survey.outline);
  for (const auto& [name, value] : reader.names) survey.named[name] = reader.page_of_value(value);
  QPDFObjectHandle open = root.getKey("/OpenAction");
  if (open.isArray()) survey.open_action = reader.page_of_array(open);
  if (open.isDictionary()) {
    // Wrapping the action as the /A of a temporary item lets target apply the same GoTo test as
    // for links.
    QPDFObjectHandle holder = QPDFObjectHandle::newDictionary();
    holder.replaceKey("/A", open);
    survey.open_action = reader.target(holder);
  }

  const std::map<QPDFObjGen, QPDFXRefEntry> xref = qpdf.getXRefTable();
  count_missing(qpdf.getTrailer(), xref, true, survey.missing_references);
  for (QPDFObjectHandle object : qpdf.getAllObjects()) count_missing(object, xref, true, survey.missing_references);

  QPDFObjectHandle form = root.getKey("/AcroForm");
  if (form.isDictionary() && form.getKey("/Fields").isArray()) {
    std::set<QPDFObjGen> visited;
    for (QPDFObjectHandle field : form.getKey("/Fields").aitems()) walk_fields(field, "", placed, visited, survey);
  }
  return survey;
}

std::string expanded_file_text(const std::filesystem::path& file) {
  QPDF qpdf;
  qpdf.setSuppressWarnings(true);
  qpdf.processFile(file.c_str());
  QPDFWriter writer(qpdf);
  writer.setOutputMemory();
  writer.setQDFMode(true);
  writer.setObjectStreamMode(qpdf_o_disable);
  // Without this qpdf writes only objects reachable from the trailer, and text left in an orphaned
  // object would go unnoticed.
  writer.setPreserveUnreferencedObjects(true);
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}
