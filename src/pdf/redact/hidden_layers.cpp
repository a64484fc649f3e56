#include "pdf/redact/hidden_layers.h"

#include "pdf/objects/stream_data.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/page_geometry.h"

namespace {

std::optional<QPDFObjectHandle> dict_entry(QPDFObjectHandle dict, const std::string& key) {
  if (!dict.isDictionary() || !dict.hasKey(key)) return std::nullopt;
  QPDFObjectHandle value = dict.getKey(key);
  if (value.isNull()) return std::nullopt;
  return value;
}

std::vector<QPDFObjGen> array_reference_ids(QPDFObjectHandle array) {
  std::vector<QPDFObjGen> ids;
  if (!array.isArray()) return ids;
  for (auto& item : array.aitems()) {
    if (item.isIndirect()) ids.push_back(item.getObjGen());
  }
  return ids;
}

std::set<QPDFObjGen> reference_id_set(QPDFObjectHandle dict, const std::string& key) {
  auto ids = array_reference_ids(dict_entry(dict, key).value_or(QPDFObjectHandle::newNull()));
  return {ids.begin(), ids.end()};
}

QPDFObjectHandle catalog_of(QPDF& qpdf) { return qpdf.getTrailer().getKey("/Root"); }

bool stream_is_hidden(QPDFObjectHandle object, const OffSet& off) {
  if (!object.isStream()) return false;
  auto oc = dict_entry(object.getDict(), "/OC");
  return oc && oc_hidden(object.getDict().getKey("/OC"), off);
}

struct Cleaned {
  std::optional<std::vector<ContentOperation>> operations;
  bool readable = true;
};

// Decodes, parses and filters content; readable is false when the content
// could not be read, in which case it must stay as it is.
Cleaned clean_content(std::span<const uint8_t> content, bool decode_failed, QPDFObjectHandle resources,
                      const OffSet& off) {
  if (decode_failed) return {std::nullopt, false};
  auto operations = parse_content_operations(content);
  if (!operations) return {std::nullopt, false};
  return {drop_hidden_content(*operations, resources, off), true};
}

QPDFObjectHandle resources_copy(std::optional<QPDFObjectHandle> value) {
  if (value && value->isDictionary()) return value->shallowCopy();
  return QPDFObjectHandle::newDictionary();
}

// Page content: all streams joined; a changed page gets one new stream.
bool clean_pages(QPDF& qpdf, const OffSet& off) {
  bool all_clean = true;
  for (QPDFObjectHandle page : qpdf.getAllPages()) {
    QPDFObjectHandle resources = resources_copy(inherited_page_attribute(page, "/Resources"));
    auto ids = page_content_ids(page);
    if (!ids) {
      all_clean = false;
      continue;
    }
    std::vector<uint8_t> joined;
    bool failed = false;
    for (const QPDFObjGen& id : *ids) {
      QPDFObjectHandle stream = qpdf.getObject(id);
      if (!stream.isStream()) continue;
      Bytes part = decoded_stream_content(stream);
      if (part.empty() && stream.getRawStreamData()->getSize() != 0) failed = true;
      joined.insert(joined.end(), part.begin(), part.end());
      joined.push_back('\n');
    }
    Cleaned cleaned = clean_content(joined, failed, resources, off);
    if (!cleaned.readable) {
      all_clean = false;
      continue;
    }
    if (!cleaned.operations) continue;
    const std::string content = encode_content_operations(*cleaned.operations);
    QPDFObjectHandle stream = new_stream(qpdf, {reinterpret_cast<const uint8_t*>(content.data()), content.size()});
    if (!set_page_contents(page, {stream.getObjGen()})) all_clean = false;
  }
  return all_clean;
}

bool is_form_xobject(QPDFObjectHandle object) {
  return object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Form");
}

bool clean_forms(QPDF& qpdf, const OffSet& off) {
  std::vector<QPDFObjectHandle> forms;
  for (QPDFObjectHandle& object : qpdf.getAllObjects()) {
    if (is_form_xobject(object)) forms.push_back(object);
  }
  bool all_clean = true;
  for (QPDFObjectHandle& form : forms) {
    QPDFObjectHandle resources = resources_copy(dict_entry(form.getDict(), "/Resources"));
    Bytes content = decoded_stream_content(form);
    const bool failed = content.empty() && form.getRawStreamData()->getSize() != 0;
    Cleaned cleaned = clean_content(content, failed, resources, off);
    if (!cleaned.readable) {
      all_clean = false;
      continue;
    }
    if (!cleaned.operations) continue;
    const std::string encoded = encode_content_operations(*cleaned.operations);
    set_stream_data(form, {reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size()});
  }
  return all_clean;
}

void drop_hidden_annotations(QPDF& qpdf, const OffSet& off) {
  for (QPDFObjectHandle page : qpdf.getAllPages()) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    QPDFObjectHandle kept = QPDFObjectHandle::newArray();
    for (auto& annot : annots.aitems()) {
      auto oc = annot.isDictionary() ? dict_entry(annot, "/OC") : std::nullopt;
      if (oc && oc_hidden(annot.getKey("/OC"), off)) continue;
      kept.appendItem(annot);
    }
    page.replaceKey("/Annots", kept);
  }
}

}  // namespace

OffSet hidden_groups(QPDF& qpdf) {
  OffSet off;
  auto properties = dict_entry(catalog_of(qpdf), "/OCProperties");
  if (!properties || !properties->isDictionary()) return off;
  const auto groups = array_reference_ids(dict_entry(*properties, "/OCGs").value_or(QPDFObjectHandle::newNull()));
  auto config = dict_entry(*properties, "/D");
  if (!config || !config->isDictionary()) return off;
  const bool base_off = config->getKey("/BaseState").isNameAndEquals("/OFF");
  const auto on = reference_id_set(*config, "/ON");
  const auto off_ids = reference_id_set(*config, "/OFF");
  for (const QPDFObjGen& group : groups) {
    if (off_ids.contains(group) || (base_off && !on.contains(group))) off.insert(group);
  }
  return off;
}

bool oc_hidden(QPDFObjectHandle value, const OffSet& off) {
  if (value.isIndirect() && off.contains(value.getObjGen())) return true;
  if (!value.isDictionary() || !value.getKey("/Type").isNameAndEquals("/OCMD")) return false;
  std::vector<QPDFObjGen> members;
  QPDFObjectHandle stored = value.getKey("/OCGs");
  if (stored.isArray()) members = array_reference_ids(stored);
  else if (stored.isIndirect() && !stored.isArray()) members.push_back(stored.getObjGen());
  if (members.empty()) return false;
  QPDFObjectHandle policy_entry = value.getKey("/P");
  const std::string policy = policy_entry.isName() ? policy_entry.getName() : "/AnyOn";
  const size_t n = members.size();
  size_t k = 0;
  for (const QPDFObjGen& member : members) k += off.contains(member) ? 1 : 0;
  if (policy == "/AllOn") return k > 0;
  if (policy == "/AnyOff") return k == 0;
  if (policy == "/AllOff") return k < n;
  return k == n;
}

std::optional<std::vector<ContentOperation>> drop_hidden_content(const std::vector<ContentOperation>& operations,
                                                                 QPDFObjectHandle resources, const OffSet& off) {
  auto properties = dict_entry(resources, "/Properties");
  auto xobjects = dict_entry(resources, "/XObject");
  size_t depth = 0;
  size_t hiding_depth = 0;
  bool changed = false;
  std::vector<ContentOperation> kept;
  for (const ContentOperation& operation : operations) {
    const std::string& op = operation.op;
    if (op == "BMC" || op == "BDC") {
      ++depth;
      if (hiding_depth) continue;
      std::vector<QPDFObjectHandle> operands = operation.operands;  // qpdf's readers are not const
      if (op == "BDC" && operands.size() >= 2 && operands[0].isNameAndEquals("/OC")) {
        QPDFObjectHandle operand = operands[1];
        std::optional<QPDFObjectHandle> value;
        if (!operand.isName()) value = operand;
        else if (properties && properties->isDictionary() && properties->hasKey(operand.getName()))
          value = properties->getKey(operand.getName());
        if (value && oc_hidden(*value, off)) {
          changed = true;
          hiding_depth = depth;
          continue;
        }
      }
      kept.push_back(operation);
    } else if (op == "EMC") {
      const size_t before = depth;
      depth = depth > 0 ? depth - 1 : 0;
      if (hiding_depth) {
        if (before == hiding_depth) hiding_depth = 0;
        continue;
      }
      kept.push_back(operation);
    } else if (op == "Do") {
      if (hiding_depth) continue;
      QPDFObjectHandle name = operation.operands.empty() ? QPDFObjectHandle::newNull() : operation.operands[0];
      if (name.isName() && xobjects && xobjects->isDictionary() && xobjects->hasKey(name.getName()) &&
          stream_is_hidden(xobjects->getKey(name.getName()), off)) {
        changed = true;
        continue;
      }
      kept.push_back(operation);
    } else if (!hiding_depth) {
      kept.push_back(operation);
    }
  }
  if (!changed) return std::nullopt;
  return kept;
}

bool remove_hidden_layers(QPDF& qpdf, const OffSet& off) {
  QPDFObjectHandle root = qpdf.getTrailer().getKey("/Root");
  if (!root.isDictionary() || !root.hasKey("/OCProperties")) return true;
  bool all_clean = true;
  if (!off.empty()) {
    all_clean = clean_pages(qpdf, off);
    all_clean = clean_forms(qpdf, off) && all_clean;
    drop_hidden_annotations(qpdf, off);
  }
  // Content that could not be cleaned keeps its layers: without them its
  // hidden parts would show.
  if (!all_clean) return false;
  QPDFObjectHandle stored_root = qpdf.getTrailer().getKey("/Root");
  if (stored_root.isIndirect()) stored_root.removeKey("/OCProperties");
  for (QPDFObjectHandle& object : qpdf.getAllObjects()) {
    QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
    if (dict.isDictionary()) dict.removeKey("/OC");
  }
  return true;
}
