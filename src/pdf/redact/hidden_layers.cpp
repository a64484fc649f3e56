#include "pdf/redact/hidden_layers.h"

#include <map>
#include <utility>

#include "pdf/objects/stream_data.h"
#include "pdf/rewrite/page_content.h"

namespace {

// Forms drawing forms deeper than this are not followed (a loop, or a file
// made to exhaust the stack); the document then keeps its layers.
constexpr int kMaxFormDepth = 32;
// How far up the page tree resources are looked for.
constexpr int kMaxPageTreeDepth = 64;

bool is_form_xobject(QPDFObjectHandle object) {
  return object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Form");
}

bool is_tiling_pattern(QPDFObjectHandle object) {
  if (!object.isStream()) return false;
  QPDFObjectHandle type = object.getDict().getKey("/PatternType");
  return type.isInteger() && type.getIntValue() == 1;
}

bool has_own_resources(QPDFObjectHandle stream) { return stream.getDict().getKey("/Resources").isDictionary(); }

bool stream_is_hidden(QPDFObjectHandle object, const OffSet& off) {
  return object.isStream() && object.getDict().hasKey("/OC") && oc_hidden(object.getDict().getKey("/OC"), off);
}

// The resources a page draws with, as stored (not a copy), found on the page
// or its nearest ancestor; null when there are none.
QPDFObjectHandle page_resources(QPDFObjectHandle page) {
  QPDFObjectHandle node = page;
  for (int depth = 0; depth <= kMaxPageTreeDepth && node.isDictionary(); ++depth) {
    if (node.hasKey("/Resources")) return node.getKey("/Resources");
    node = node.getKey("/Parent");
  }
  return QPDFObjectHandle::newNull();
}

std::optional<std::vector<ContentOperation>> parse_bytes(const Bytes& content, bool decode_failed,
                                                         QPDFObjectHandle resources) {
  if (decode_failed) return std::nullopt;
  auto operations = parse_content_operations(content, resources);
  if (!operations) return std::nullopt;
  return std::move(*operations);
}

std::optional<std::vector<ContentOperation>> read_operations(QPDFObjectHandle stream, QPDFObjectHandle resources) {
  Bytes content = decoded_stream_content(stream);
  return parse_bytes(content, content.empty() && stream.getRawStreamData()->getSize() != 0, resources);
}

std::span<const uint8_t> text_bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// What the content drawing through one "/XObject" dictionary did with its
// names. unknown: some content using it could not be read.
struct XObjectUse {
  QPDFObjectHandle dictionary;
  std::set<std::string> dropped;
  std::set<std::string> drawn;
  bool unknown = false;
};

class LayerCleaner {
 public:
  LayerCleaner(QPDF& qpdf, const OffSet& off) : qpdf_(qpdf), off_(off) {}

  bool clean() {
    std::vector<QPDFObjectHandle> own_resources, inheriting;
    for (QPDFObjectHandle& object : qpdf_.getAllObjects()) {
      if (is_form_xobject(object) && !has_own_resources(object)) inheriting.push_back(object);
      else if (is_form_xobject(object) || is_tiling_pattern(object)) own_resources.push_back(object);
    }
    clean_pages();
    for (QPDFObjectHandle& stream : own_resources) clean_stream(stream, stream.getDict().getKey("/Resources"));
    // Forms nothing draws have no resources to borrow.
    for (QPDFObjectHandle& form : inheriting) {
      if (!inheriting_.contains(form.getObjGen())) clean_inheriting_form(form, QPDFObjectHandle::newDictionary(), 0);
    }
    drop_hidden_annotations();
    prune_xobjects();
    return all_clean_;
  }

 private:
  void clean_pages() {
    std::vector<QPDFObjectHandle> pages;
    try {
      pages = qpdf_.getAllPages();
    } catch (const std::exception&) {  // a page tree qpdf cannot walk
      all_clean_ = false;
      return;
    }
    for (QPDFObjectHandle& page : pages) clean_page(page);
  }

  // Page content: all streams joined; a changed page gets one new stream.
  void clean_page(QPDFObjectHandle page) {
    QPDFObjectHandle resources = page_resources(page);
    auto ids = page_content_ids(page);
    if (!ids) return unreadable(resources);
    Bytes joined;
    bool failed = false;
    for (const QPDFObjGen& id : *ids) {
      QPDFObjectHandle stream = qpdf_.getObject(id);
      if (!stream.isStream()) continue;
      Bytes part = decoded_stream_content(stream);
      if (part.empty() && stream.getRawStreamData()->getSize() != 0) failed = true;
      joined.insert(joined.end(), part.begin(), part.end());
      joined.push_back('\n');
    }
    auto operations = parse_bytes(joined, failed, resources);
    if (!operations) return unreadable(resources);
    auto kept = clean_operations(*operations, resources, 0);
    if (!kept) return;
    QPDFObjectHandle stream = new_stream(qpdf_, text_bytes(encode_content_operations(*kept)));
    if (!set_page_contents(page, {stream.getObjGen()})) all_clean_ = false;
  }

  // A form or tiling pattern read with its own resources.
  void clean_stream(QPDFObjectHandle stream, QPDFObjectHandle resources) {
    auto operations = read_operations(stream, resources);
    if (!operations) return unreadable(resources);
    if (auto kept = clean_operations(*operations, resources, 0)) {
      set_stream_data(stream, text_bytes(encode_content_operations(*kept)));
    }
  }

  // Filters the operations, notes what they did with the XObject names of
  // the resources, and cleans the forms without resources of their own that
  // the kept operations draw, with the same resources. None when nothing
  // was hidden here.
  std::optional<std::vector<ContentOperation>> clean_operations(const std::vector<ContentOperation>& operations,
                                                                QPDFObjectHandle resources, int depth) {
    FilteredContent filtered = filter_hidden_content(operations, resources, off_);
    if (XObjectUse* use = use_of(resources)) {
      use->dropped.insert(filtered.dropped_xobjects.begin(), filtered.dropped_xobjects.end());
      use->drawn.insert(filtered.drawn_xobjects.begin(), filtered.drawn_xobjects.end());
    }
    QPDFObjectHandle xobjects = resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
    if (xobjects.isDictionary()) {
      for (const std::string& name : filtered.drawn_xobjects) {
        QPDFObjectHandle drawn = xobjects.getKey(name);
        if (is_form_xobject(drawn) && !has_own_resources(drawn)) clean_inheriting_form(drawn, resources, depth + 1);
      }
    }
    if (!filtered.changed) return std::nullopt;
    return std::move(filtered.kept);
  }

  // A form without resources of its own uses those of what draws it. It is
  // cleaned the first time it is drawn; drawn again through other resources,
  // its names may mean something else, and when the outcome differs the
  // document keeps its layers.
  void clean_inheriting_form(QPDFObjectHandle form, QPDFObjectHandle resources, int depth) {
    if (depth > kMaxFormDepth) {
      all_clean_ = false;
      return;
    }
    const void* resources_identity = resources.isDictionary() ? resources.getObjectPtr() : nullptr;
    if (!visited_.insert({form.getObjGen(), resources_identity}).second) return;
    auto found = inheriting_.find(form.getObjGen());
    if (found == inheriting_.end()) {
      auto operations = read_operations(form, resources);
      if (!operations) {
        inheriting_.emplace(form.getObjGen(), InheritingForm{});
        return unreadable(resources);
      }
      found = inheriting_.emplace(form.getObjGen(), InheritingForm{std::move(*operations), {}, true}).first;
      auto kept = clean_operations(found->second.original, resources, depth);
      found->second.first_outcome = encode_content_operations(kept ? *kept : found->second.original);
      if (kept) set_stream_data(form, text_bytes(found->second.first_outcome));
      return;
    }
    if (!found->second.readable) return unreadable(resources);
    auto kept = clean_operations(found->second.original, resources, depth);
    if (encode_content_operations(kept ? *kept : found->second.original) != found->second.first_outcome) {
      all_clean_ = false;
    }
  }

  void unreadable(QPDFObjectHandle resources) {
    all_clean_ = false;
    if (XObjectUse* use = use_of(resources)) use->unknown = true;
  }

  XObjectUse* use_of(QPDFObjectHandle resources) {
    if (!resources.isDictionary()) return nullptr;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) return nullptr;
    return &uses_.try_emplace(xobjects.getObjectPtr(), XObjectUse{xobjects}).first->second;
  }

  // An XObject name that hidden content drew and nothing else did leaves its
  // dictionary, as does any XObject hidden by its own "/OC"; the writer then
  // leaves out what no longer has a reference.
  void prune_xobjects() {
    for (auto& [identity, use] : uses_) {
      if (use.unknown) continue;
      for (const std::string& name : use.dropped) {
        if (!use.drawn.contains(name)) use.dictionary.removeKey(name);
      }
      for (const std::string& name : use.dictionary.getKeys()) {
        if (stream_is_hidden(use.dictionary.getKey(name), off_)) use.dictionary.removeKey(name);
      }
    }
  }

  void drop_hidden_annotations() {
    std::vector<QPDFObjectHandle> pages;
    try {
      pages = qpdf_.getAllPages();
    } catch (const std::exception&) {
      return;
    }
    for (QPDFObjectHandle& page : pages) {
      QPDFObjectHandle annots = page.getKey("/Annots");
      if (!annots.isArray()) continue;
      QPDFObjectHandle kept = QPDFObjectHandle::newArray();
      for (auto& annot : annots.aitems()) {
        if (annot.isDictionary() && annot.hasKey("/OC") && oc_hidden(annot.getKey("/OC"), off_)) continue;
        kept.appendItem(annot);
      }
      page.replaceKey("/Annots", kept);
    }
  }

  struct InheritingForm {
    std::vector<ContentOperation> original;
    std::string first_outcome;
    bool readable = false;
  };

  QPDF& qpdf_;
  const OffSet& off_;
  bool all_clean_ = true;
  std::map<const void*, XObjectUse> uses_;
  std::map<QPDFObjGen, InheritingForm> inheriting_;
  std::set<std::pair<QPDFObjGen, const void*>> visited_;
};

}  // namespace

FilteredContent filter_hidden_content(const std::vector<ContentOperation>& operations, QPDFObjectHandle resources,
                                      const OffSet& off) {
  QPDFObjectHandle properties = resources.isDictionary() ? resources.getKey("/Properties") : QPDFObjectHandle::newNull();
  QPDFObjectHandle xobjects = resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
  FilteredContent out;
  size_t depth = 0;
  size_t hiding_depth = 0;  // 0: not hiding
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
        else if (properties.isDictionary() && properties.hasKey(operand.getName()))
          value = properties.getKey(operand.getName());
        if (value && oc_hidden(*value, off)) {
          out.changed = true;
          hiding_depth = depth;
          continue;
        }
      }
      out.kept.push_back(operation);
    } else if (op == "EMC") {
      const size_t before = depth;
      depth = depth > 0 ? depth - 1 : 0;
      if (hiding_depth) {
        if (before == hiding_depth) hiding_depth = 0;
        continue;
      }
      out.kept.push_back(operation);
    } else if (op == "Do") {
      QPDFObjectHandle name = operation.operands.empty() ? QPDFObjectHandle::newNull() : operation.operands[0];
      const std::string key = name.isName() ? name.getName() : std::string();
      if (hiding_depth) {
        if (!key.empty()) out.dropped_xobjects.insert(key);
        continue;
      }
      if (!key.empty() && xobjects.isDictionary() && xobjects.hasKey(key) &&
          stream_is_hidden(xobjects.getKey(key), off)) {
        out.changed = true;
        out.dropped_xobjects.insert(key);
        continue;
      }
      if (!key.empty()) out.drawn_xobjects.insert(key);
      out.kept.push_back(operation);
    } else if (!hiding_depth) {
      out.kept.push_back(operation);
    }
  }
  return out;
}

bool remove_hidden_layers(QPDF& qpdf, const OffSet& off) {
  QPDFObjectHandle root = qpdf.getTrailer().getKey("/Root");
  if (!root.isDictionary() || !root.hasKey("/OCProperties")) return true;
  // Content can be hidden even when no group is off ("/Not", "/AnyOff"), so
  // it is filtered whenever the document has optional content.
  if (root.getKey("/OCProperties").isDictionary() && !LayerCleaner(qpdf, off).clean()) {
    // Content that could not be cleaned keeps its layers: without them its
    // hidden parts would show.
    return false;
  }
  if (root.isIndirect()) root.removeKey("/OCProperties");
  for (QPDFObjectHandle& object : qpdf.getAllObjects()) {
    QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
    if (dict.isDictionary()) dict.removeKey("/OC");
  }
  return true;
}
