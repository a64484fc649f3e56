#include "pdf/redact/scrub/scrub_page.h"

#include "pdf/objects/stream_data.h"
#include "pdf/redact/scrub/content_bytes.h"
#include "pdf/redact/scrub/content_scrubber.h"
#include "pdf/redact/scrub/redacted_xobjects.h"
#include "pdf/rewrite/page_content.h"
#include "pdf/rewrite/page_geometry.h"

namespace {

struct ScrubbedStream {
  QPDFObjGen id;
  QPDFObjectHandle stream;
  ScrubResult result;
};

QPDFObjectHandle resources_copy(QPDFObjectHandle page) {
  auto inherited = inherited_page_attribute(page, "/Resources");
  if (inherited && inherited->isDictionary()) return inherited->shallowCopy();
  return QPDFObjectHandle::newDictionary();
}

// The operations of every content stream of the page, or none when one
// cannot be read.
std::optional<std::vector<std::vector<ContentOperation>>> page_operations(QPDFObjectHandle page) {
  auto ids = page_content_ids(page);
  if (!ids) return std::nullopt;
  std::vector<std::vector<ContentOperation>> streams;
  QPDF* owner = page.getOwningQPDF();
  if (!owner) return std::nullopt;
  for (const QPDFObjGen& id : *ids) {
    auto bytes = decode_content_stream(owner->getObject(id));
    if (!bytes) return std::nullopt;
    auto operations = parse_content_operations(*bytes);
    if (!operations) return std::nullopt;
    streams.push_back(std::move(*operations));
  }
  return streams;
}

// The names "Do" draws in the operations, and in forms drawn without
// resources of their own (which draw from the same resources).
void collect_drawn_names(const std::vector<ContentOperation>& operations, QPDFObjectHandle xobjects,
                         std::set<std::string>& names, std::set<QPDFObjGen>& visited, uint32_t depth) {
  for (const std::string& name : xobject_names_used(operations)) {
    names.insert(name);
    if (depth > kMaxScrubbedFormDepth || !xobjects.isDictionary()) continue;
    QPDFObjectHandle form = xobjects.getKey(name);
    if (!form.isStream() || form.getDict().getKey("/Resources").isDictionary()) continue;
    if (!form.isIndirect() || !visited.insert(form.getObjGen()).second) continue;
    auto bytes = decode_content_stream(form);
    if (!bytes) continue;
    auto inner = parse_content_operations(*bytes);
    if (inner) collect_drawn_names(*inner, xobjects, names, visited, depth + 1);
  }
}

}  // namespace

bool scrub_page(QPDF& document, QPDFObjectHandle page, std::span<const MarkRect> marks, const ScrubOptions& options,
                RedactStats& stats, bool dry_run, std::set<QPDFObjGen>* replaced_originals) {
  try {
    auto ids = page_content_ids(page);
    if (!ids) return true;
    QPDFObjectHandle resources = resources_copy(page);
    ScrubContext context{document, std::vector<MarkRect>(marks.begin(), marks.end()), options, {}, {}, {}, 0, {}};
    ScrubState state = new_scrub_state(AffineMatrix{}, 0);

    std::vector<ScrubbedStream> streams;
    for (const QPDFObjGen& id : *ids) {
      QPDFObjectHandle stream = document.getObject(id);
      if (!stream.isStream()) return true;
      // A stream whose filters fail may still show something to a viewer:
      // it cannot be left in place unread.
      auto bytes = decode_content_stream(stream);
      if (!bytes) return true;
      auto operations = parse_content_operations(*bytes);
      if (!operations) return true;
      streams.push_back({id, stream, scrub_content(context, *operations, resources, state)});
    }
    stats += context.counters;
    if (dry_run) return false;
    if (replaced_originals) replaced_originals->insert(context.replaced_originals.begin(), context.replaced_originals.end());

    // Words removed from the page must not survive as replacement text of
    // the marked content around them.
    bool resources_changed = false;
    if (context.counters.glyphs > 0 || context.counters.text_ops > 0) {
      for (ScrubbedStream& scrubbed : streams) {
        if (strip_replacement_texts(scrubbed.result.operations)) scrubbed.result.changed = true;
      }
      resources_changed = strip_property_replacement_texts(resources);
    }

    std::set<std::string> used;
    std::set<std::string> replaced;
    std::vector<NamedCopy> copies;
    std::vector<QPDFObjGen> new_ids;
    for (ScrubbedStream& scrubbed : streams) {
      const std::set<std::string> names = xobject_names_used(scrubbed.result.operations);
      used.insert(names.begin(), names.end());
      replaced.insert(scrubbed.result.replaced_names.begin(), scrubbed.result.replaced_names.end());
      if (!scrubbed.result.changed) {
        new_ids.push_back(scrubbed.id);
        continue;
      }
      QPDFObjectHandle dict = scrubbed.stream.getDict().shallowCopy();
      dict.removeKey("/Filter");
      dict.removeKey("/DecodeParms");
      dict.removeKey("/Length");
      const std::string content = encode_content_operations(scrubbed.result.operations);
      QPDFObjectHandle replacement = new_stream(
          document, std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()), dict);
      new_ids.push_back(replacement.getObjGen());
      for (NamedCopy& copy : scrubbed.result.copies) copies.push_back(std::move(copy));
    }

    const bool own_resources = page.getKey("/Resources").isDictionary();
    if (!copies.empty() || !replaced.empty() || resources_changed || !own_resources) {
      if (!page.isDictionary()) return true;
      store_redacted_xobjects(document, resources, copies);
      prune_xobject_names(resources, replaced, used);
      page.replaceKey("/Resources", resources);
    }
    return !set_page_contents(page, new_ids).has_value();
  } catch (const std::exception&) {
    return true;
  }
}

namespace {

// The names in a resources dictionary's "/XObject" that refer to one of the
// originals.
std::vector<std::string> names_of_originals(QPDFObjectHandle resources, const std::set<QPDFObjGen>& originals) {
  std::vector<std::string> names;
  QPDFObjectHandle xobjects = resources.getKey("/XObject");
  if (!xobjects.isDictionary()) return names;
  for (const std::string& name : xobjects.getKeys()) {
    QPDFObjectHandle value = xobjects.getKey(name);
    if (value.isIndirect() && originals.contains(value.getObjGen())) names.push_back(name);
  }
  return names;
}

// Every page gets the resources it inherits as its own, so that the page
// tree's resources draw nothing any more and can lose the originals.
void push_down_resources(std::vector<QPDFObjectHandle>& pages, const std::set<QPDFObjGen>& originals) {
  std::set<QPDFObjGen> nodes_seen;
  for (QPDFObjectHandle page : pages) {
    try {
      if (!page.getKey("/Resources").isDictionary()) {
        auto inherited = inherited_page_attribute(page, "/Resources");
        if (inherited && inherited->isDictionary()) page.replaceKey("/Resources", inherited->shallowCopy());
      }
      QPDFObjectHandle node = page.getKey("/Parent");
      for (int depth = 0; depth < 64 && node.isDictionary() && node.isIndirect(); ++depth) {
        if (!nodes_seen.insert(node.getObjGen()).second) break;
        QPDFObjectHandle resources = node.getKey("/Resources");
        if (resources.isDictionary()) {
          const std::vector<std::string> names = names_of_originals(resources, originals);
          if (!names.empty()) {
            QPDFObjectHandle copy = resources.shallowCopy();
            prune_xobject_names(copy, std::set<std::string>(names.begin(), names.end()), {});
            node.replaceKey("/Resources", copy);
          }
        }
        node = node.getKey("/Parent");
      }
    } catch (const std::exception&) {
      continue;
    }
  }
}

}  // namespace

void unhook_replaced_originals(QPDF& document, const std::set<QPDFObjGen>& originals) {
  if (originals.empty()) return;
  std::vector<QPDFObjectHandle> pages;
  try {
    pages = document.getAllPages();
  } catch (const std::exception&) {
    return;
  }
  push_down_resources(pages, originals);
  for (QPDFObjectHandle page : pages) {
    try {
      QPDFObjectHandle resources = page.getKey("/Resources");
      if (!resources.isDictionary()) continue;
      const std::vector<std::string> candidates = names_of_originals(resources, originals);
      if (candidates.empty()) continue;
      // A page whose content cannot be read keeps what it names.
      auto streams = page_operations(page);
      if (!streams) continue;
      std::set<std::string> drawn;
      std::set<QPDFObjGen> visited;
      QPDFObjectHandle xobjects = resources.getKey("/XObject");
      for (const auto& operations : *streams) collect_drawn_names(operations, xobjects, drawn, visited, 0);
      std::set<std::string> drop;
      for (const std::string& name : candidates) {
        if (!drawn.contains(name)) drop.insert(name);
      }
      if (drop.empty()) continue;
      QPDFObjectHandle copy = resources.shallowCopy();
      prune_xobject_names(copy, drop, {});
      page.replaceKey("/Resources", copy);
    } catch (const std::exception&) {
      continue;
    }
  }
}
