#include "pdf/redact/hidden_info.h"

#include <array>
#include <set>
#include <unordered_set>
#include <vector>

#include "pdf/objects/text_string.h"
#include "pdf/redact/embedded_files.h"
#include "pdf/redact/hidden_layers.h"
#include "pdf/redact/name_tree.h"
#include "pdf/redact/xfa_scripts.h"

namespace {

constexpr int kMaxNameTreeDepth = 32;

// A dictionary, or a stream's dictionary; null for anything else.
QPDFObjectHandle dictionary_of(QPDFObjectHandle object) {
  if (object.isStream()) return object.getDict();
  return object.isDictionary() ? object : QPDFObjectHandle::newNull();
}

// Every indirect object in object-id order.
std::vector<QPDFObjectHandle> all_objects(QPDF& qpdf) { return qpdf.getAllObjects(); }

std::vector<QPDFObjectHandle> pages_of(QPDF& qpdf) {
  try {
    return qpdf.getAllPages();
  } catch (const std::exception&) {  // a page tree qpdf cannot walk
    return {};
  }
}

QPDFObjectHandle names_dictionary(QPDF& qpdf) {
  QPDFObjectHandle names = qpdf.getTrailer().getKey("/Root").getKey("/Names");
  return names.isDictionary() ? names : QPDFObjectHandle::newNull();
}

uint32_t count_names_entry(QPDF& qpdf, const std::string& key) {
  QPDFObjectHandle names = names_dictionary(qpdf);
  if (names.isNull() || !names.hasKey(key)) return 0;
  return count_name_tree_entries(names.getKey(key));
}

void remove_names_entry(QPDF& qpdf, const std::string& key) {
  QPDFObjectHandle root = qpdf.getTrailer().getKey("/Root");
  if (!root.isIndirect() || !root.isDictionary()) return;
  QPDFObjectHandle names = root.getKey("/Names");
  if (names.isDictionary()) names.removeKey(key);
}

// The annotations of every page, in page order, whether objects of their
// own or direct dictionaries inside "/Annots" (an annotation two pages list
// comes twice).
std::vector<QPDFObjectHandle> page_annotations(QPDF& qpdf) {
  std::vector<QPDFObjectHandle> found;
  for (QPDFObjectHandle page : pages_of(qpdf)) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    for (auto& annot : annots.aitems()) {
      if (annot.isDictionary()) found.push_back(annot);
    }
  }
  return found;
}

// An address a browser runs as a script: "javascript:" in any letter case,
// after leading blanks and control characters, with the tabs and line ends
// a browser drops from anywhere in an address dropped too.
bool is_javascript_address(QPDFObjectHandle uri) {
  if (!uri.isString()) return false;
  const std::string text = decode_text_string(uri.getStringValue());
  std::string scheme;
  for (char c : text) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (scheme.empty() && static_cast<unsigned char>(c) <= 0x20) continue;
    scheme.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    if (scheme.size() == 11) break;
  }
  return scheme == "javascript:";
}

// JavaScript and Launch actions, Rendition actions that carry a script
// ("/JS", run in place of the rendition), and URI actions whose address is
// a script.
bool is_script_action(QPDFObjectHandle value) {
  if (!value.isDictionary()) return false;
  QPDFObjectHandle kind = value.getKey("/S");
  return kind.isNameAndEquals("/JavaScript") || kind.isNameAndEquals("/Launch") ||
         (kind.isNameAndEquals("/Rendition") && value.hasKey("/JS")) ||
         (kind.isNameAndEquals("/URI") && is_javascript_address(value.getKey("/URI")));
}

// Every action is counted once, however many dictionaries or chains
// reach it; "/Next" chains (a dictionary or an array) are followed, and the
// depth bound ends any loop the seen set would not.
using SeenActions = std::unordered_set<const void*>;

uint32_t count_script_actions(QPDFObjectHandle value, SeenActions& seen, int depth) {
  if (depth > kMaxNameTreeDepth || !(value.isArray() || value.isDictionary())) return 0;
  if (!seen.insert(value.getObjectPtr()).second) return 0;
  uint32_t count = 0;
  if (value.isArray()) {
    for (auto& item : value.aitems()) count += count_script_actions(item, seen, depth + 1);
    return count;
  }
  if (is_script_action(value)) ++count;
  return count + count_script_actions(value.getKey("/Next"), seen, depth + 1);
}

// ---- metadata --------------------------------------------------------------

bool count_metadata(QPDF& qpdf) {
  QPDFObjectHandle info = qpdf.getTrailer().getKey("/Info");
  if (info.isDictionary() && !info.getKeys().empty()) return true;
  for (QPDFObjectHandle& object : all_objects(qpdf)) {
    QPDFObjectHandle dict = dictionary_of(object);
    if (dict.isDictionary() && (dict.hasKey("/Metadata") || dict.hasKey("/PieceInfo"))) return true;
  }
  return false;
}

void remove_metadata(QPDF& qpdf) {
  qpdf.getTrailer().removeKey("/Info");
  for (QPDFObjectHandle& object : all_objects(qpdf)) {
    QPDFObjectHandle dict = dictionary_of(object);
    if (!dict.isDictionary()) continue;
    for (const char* key : {"/Metadata", "/PieceInfo", "/LastModified"}) dict.removeKey(key);
  }
}

// ---- attachments -------------------------------------------------------------

bool is_file_attachment(QPDFObjectHandle annot) {
  return annot.isDictionary() && annot.getKey("/Subtype").isNameAndEquals("/FileAttachment");
}

std::vector<QPDFObjectHandle> annotations_other_than_attachments(QPDF& qpdf) {
  std::vector<QPDFObjectHandle> others;
  for (QPDFObjectHandle& annot : page_annotations(qpdf)) {
    if (!is_file_attachment(annot)) others.push_back(annot);
  }
  return others;
}

// Entries of the embedded-files name tree, file-attachment annotations, and
// the file specifications with embedded files that other annotations lead
// to (rich-media assets, media clips, action targets), unless they are
// already counted as one of the first two.
uint32_t count_attachments(QPDF& qpdf) {
  uint32_t count = count_names_entry(qpdf, "/EmbeddedFiles");
  FileSpecSet counted;
  if (QPDFObjectHandle names = names_dictionary(qpdf); !names.isNull()) {
    counted = name_tree_file_specs(names.getKey("/EmbeddedFiles"));
  }
  for (QPDFObjectHandle& annot : page_annotations(qpdf)) {
    if (!is_file_attachment(annot)) continue;
    ++count;
    if (QPDFObjectHandle spec = annot.getKey("/FS"); spec.isDictionary()) counted.insert(spec.getObjectPtr());
  }
  for (QPDFObjectHandle& spec : annotation_file_specs(annotations_other_than_attachments(qpdf))) {
    if (!counted.contains(spec.getObjectPtr())) ++count;
  }
  return count;
}

void remove_attachments(QPDF& qpdf) {
  remove_names_entry(qpdf, "/EmbeddedFiles");
  // Before the attachment annotations go: a file they share with another
  // annotation must leave that one too.
  for (QPDFObjectHandle& spec : annotation_file_specs(annotations_other_than_attachments(qpdf))) {
    drop_embedded_files(spec);
  }
  for (QPDFObjectHandle page : pages_of(qpdf)) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    QPDFObjectHandle kept = QPDFObjectHandle::newArray();
    bool dropped = false;
    // Direct file-attachment annotations carry their files as well.
    for (auto& annot : annots.aitems()) {
      if (is_file_attachment(annot)) {
        dropped = true;
        continue;
      }
      kept.appendItem(annot);
    }
    if (dropped) page.replaceKey("/Annots", kept);
  }
  for (QPDFObjectHandle& object : all_objects(qpdf)) {
    QPDFObjectHandle dict = dictionary_of(object);
    if (dict.isDictionary()) dict.removeKey("/AF");
  }
}

// ---- scripts -------------------------------------------------------------------

// The scripts one dictionary carries itself: its additional actions and the
// script actions under "/A", "/OpenAction" and "/Next" (chains followed).
uint32_t count_scripts_in(QPDFObjectHandle dict, SeenActions& seen) {
  uint32_t count = dict.hasKey("/AA") ? 1 : 0;
  for (const char* key : {"/A", "/OpenAction", "/Next"}) count += count_script_actions(dict.getKey(key), seen, 0);
  return count;
}

// Direct annotation dictionaries inside "/Annots" are not objects of their
// own; their scripts are found through the pages.
std::vector<QPDFObjectHandle> script_carriers(QPDF& qpdf) {
  std::vector<QPDFObjectHandle> carriers;
  for (QPDFObjectHandle& object : all_objects(qpdf)) {
    QPDFObjectHandle dict = dictionary_of(object);
    if (dict.isDictionary()) carriers.push_back(dict);
  }
  for (QPDFObjectHandle page : pages_of(qpdf)) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    for (auto& annot : annots.aitems()) {
      if (!annot.isIndirect() && annot.isDictionary()) carriers.push_back(annot);
    }
  }
  return carriers;
}

uint32_t count_scripts(QPDF& qpdf) {
  uint32_t count = count_names_entry(qpdf, "/JavaScript") + count_xfa_scripts(qpdf);
  SeenActions seen;
  for (QPDFObjectHandle& dict : script_carriers(qpdf)) count += count_scripts_in(dict, seen);
  return count;
}

// Removes script actions from an action chain; what remains keeps its order.
QPDFObjectHandle without_scripts(QPDFObjectHandle next, int depth) {
  if (depth > kMaxNameTreeDepth) return QPDFObjectHandle::newNull();
  if (next.isArray()) {
    QPDFObjectHandle kept = QPDFObjectHandle::newArray();
    for (auto& item : next.aitems()) {
      QPDFObjectHandle cleaned = without_scripts(item, depth + 1);
      if (!cleaned.isNull()) kept.appendItem(cleaned);
    }
    return kept;
  }
  if (!next.isDictionary()) return next;
  if (is_script_action(next)) return QPDFObjectHandle::newNull();
  if (next.hasKey("/Next")) {
    QPDFObjectHandle chained = without_scripts(next.getKey("/Next"), depth + 1);
    if (chained.isNull()) next.removeKey("/Next");
    else next.replaceKey("/Next", chained);
  }
  return next;
}

void remove_scripts(QPDF& qpdf) {
  remove_names_entry(qpdf, "/JavaScript");
  remove_xfa_scripts(qpdf);
  for (QPDFObjectHandle& dict : script_carriers(qpdf)) {
    dict.removeKey("/AA");
    for (const char* key : {"/A", "/OpenAction", "/Next"}) {
      if (!dict.hasKey(key)) continue;
      QPDFObjectHandle cleaned = without_scripts(dict.getKey(key), 0);
      if (cleaned.isNull()) dict.removeKey(key);
      else if (cleaned.isArray() && cleaned.getArrayNItems() == 0 && std::string(key) == "/Next")
        dict.removeKey(key);
    }
  }
}

// ---- annotation authors ----------------------------------------------------------

constexpr std::array<const char*, 4> kAuthorKeys = {"/T", "/M", "/CreationDate", "/NM"};

// "/T" names a form field on widgets and on anything carrying field keys:
// it stays there, and goes only from markup annotations and pop-ups. A
// pop-up's "/Parent" is the annotation it belongs to, not a field.
bool carries_field_name(QPDFObjectHandle annot) {
  QPDFObjectHandle subtype = annot.getKey("/Subtype");
  if (subtype.isNameAndEquals("/Widget")) return true;
  if (subtype.isNameAndEquals("/Popup")) return false;
  for (const char* key : {"/FT", "/Kids", "/V", "/Ff"}) {
    if (annot.hasKey(key)) return true;
  }
  QPDFObjectHandle parent = annot.getKey("/Parent");
  return parent.isDictionary() && !parent.hasKey("/Subtype");
}

// The page annotations, then the pop-ups they name ("/Popup") that no page
// lists, each of those once.
std::vector<QPDFObjectHandle> annotations_with_popups(QPDF& qpdf) {
  std::vector<QPDFObjectHandle> annotations = page_annotations(qpdf);
  std::unordered_set<const void*> listed;
  for (QPDFObjectHandle& annot : annotations) listed.insert(annot.getObjectPtr());
  const size_t page_listed = annotations.size();
  for (size_t i = 0; i < page_listed; ++i) {
    QPDFObjectHandle popup = annotations[i].getKey("/Popup");
    if (popup.isDictionary() && listed.insert(popup.getObjectPtr()).second) annotations.push_back(popup);
  }
  return annotations;
}

bool has_author_entries(QPDFObjectHandle annot) {
  for (const char* key : kAuthorKeys) {
    if (std::string(key) == "/T" && carries_field_name(annot)) continue;
    if (annot.hasKey(key)) return true;
  }
  return false;
}

uint32_t count_annotation_authors(QPDF& qpdf) {
  uint32_t count = 0;
  for (QPDFObjectHandle& annot : annotations_with_popups(qpdf)) {
    if (annot.isDictionary() && has_author_entries(annot)) ++count;
  }
  return count;
}

void remove_annotation_authors(QPDF& qpdf) {
  for (QPDFObjectHandle& annot : annotations_with_popups(qpdf)) {
    if (!annot.isDictionary()) continue;
    const bool field = carries_field_name(annot);
    for (const char* key : kAuthorKeys) {
      if (std::string(key) == "/T" && field) continue;
      annot.removeKey(key);
    }
  }
}

}  // namespace

std::expected<SanitizeOptions, std::string> read_sanitize_options(const Json& value) {
  SanitizeOptions options;
  bool* fields[] = {&options.metadata, &options.attachments, &options.scripts, &options.annotation_authors,
                    &options.hidden_layers};
  constexpr const char* kKeys[] = {"metadata", "attachments", "scripts", "annotationAuthors", "hiddenLayers"};
  if (value.is_object()) {
    for (size_t i = 0; i < std::size(kKeys); ++i) {
      auto found = value.find(kKeys[i]);
      if (found == value.end()) continue;
      auto flag = json_to<bool>(*found);
      if (!flag) return std::unexpected(flag.error());
      *fields[i] = *flag;
    }
    return options;
  }
  if (value.is_array()) {
    if (value.size() > std::size(kKeys)) {
      return std::unexpected("invalid length " + std::to_string(value.size()) +
                             ", expected struct SanitizeOptions with 5 elements");
    }
    for (size_t i = 0; i < value.size(); ++i) {
      auto flag = json_to<bool>(value[i]);
      if (!flag) return std::unexpected(flag.error());
      *fields[i] = *flag;
    }
    return options;
  }
  return std::unexpected(invalid_type(value, "struct SanitizeOptions"));
}

Json hidden_info_json(const HiddenInfo& info) {
  Json json = Json::object();
  json["metadata"] = info.metadata;
  json["attachments"] = info.attachments;
  json["scripts"] = info.scripts;
  json["annotationAuthors"] = info.annotation_authors;
  json["hiddenLayers"] = info.hidden_layers;
  return json;
}

HiddenInfo scan_hidden_info(ObjectDocument& document, const SanitizeOptions& options, bool count_only) {
  QPDF& qpdf = document.qpdf();
  HiddenInfo info;
  if (count_only || options.metadata) {
    info.metadata = count_metadata(qpdf);
    if (!count_only) remove_metadata(qpdf);
  }
  if (count_only || options.attachments) {
    info.attachments = count_attachments(qpdf);
    if (!count_only) remove_attachments(qpdf);
  }
  if (count_only || options.scripts) {
    info.scripts = count_scripts(qpdf);
    if (!count_only) remove_scripts(qpdf);
  }
  if (count_only || options.annotation_authors) {
    info.annotation_authors = count_annotation_authors(qpdf);
    if (!count_only) remove_annotation_authors(qpdf);
  }
  if (count_only || options.hidden_layers) {
    const OffSet off = hidden_groups(qpdf);
    info.hidden_layers = static_cast<uint32_t>(off.size());
    if (!count_only) remove_hidden_layers(qpdf, off);
  }
  return info;
}
