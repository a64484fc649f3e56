/*
 * Scrubs the content streams of a page and writes the result back; a separate step over the whole
 * document then drops names that still refer to replaced originals. scrub_page first walks the
 * streams with one shared context and state and gives up with true when something cannot be
 * scrubbed for certain. Only after that does it create content streams, store copies and set the
 * page's resources and contents. unhook_replaced_originals takes a set of originals, such as the
 * one a trace collects, and belongs after the scrubbing of the pages, because it decides by what
 * their content draws at that moment.
 */
#include "pdf/redact/scrub/scrub_page.h"

#include <algorithm>
#include <string_view>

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
  // The copy serves for lookups during the walk and is changed at write-back, so resources shared
  // with other pages stay as they are.
  auto inherited = inherited_page_attribute(page, "/Resources");
  if (inherited && inherited->isDictionary()) return inherited->shallowCopy();
  return QPDFObjectHandle::newDictionary();
}

// The operations of every content stream of the page, or none when one
// cannot be read.
std::optional<std::vector<std::vector<ContentOperation>>> page_operations(QPDFObjectHandle page,
                                                                         QPDFObjectHandle resources) {
  auto ids = page_content_ids(page);
  if (!ids) return std::nullopt;
  std::vector<std::vector<ContentOperation>> streams;
  QPDF* owner = page.getOwningQPDF();
  if (!owner) return std::nullopt;
  for (const QPDFObjGen& id : *ids) {
    auto bytes = decode_content_stream(owner->getObject(id));
    if (!bytes) return std::nullopt;
    auto operations = parse_content_operations(*bytes, resources);
    if (!operations) return std::nullopt;
    streams.push_back(std::move(*operations));
  }
  return streams;
}

// The resource names the operations draw or select ("Do", "gs", "scn"),
// and those of forms drawn without resources of their own (which draw from
// the same resources).
void collect_drawn_names(const std::vector<ContentOperation>& operations, QPDFObjectHandle resources,
                         std::set<ResourceName>& names, std::set<QPDFObjGen>& visited, uint32_t depth) {
  QPDFObjectHandle xobjects = resources.getKey("/XObject");
  const std::set<ResourceName> selected = resource_names_used(operations);
  names.insert(selected.begin(), selected.end());
  for (const std::string& name : xobject_names_used(operations)) {
    // The name counts as drawn even where the form is not followed: too deep, unreadable, or with
    // resources of its own, whose content looks its names up elsewhere.
    names.emplace("/XObject", name);
    if (depth > kMaxScrubbedFormDepth || !xobjects.isDictionary()) continue;
    QPDFObjectHandle form = xobjects.getKey(name);
    if (!form.isStream() || form.getDict().getKey("/Resources").isDictionary()) continue;
    // One visit is enough, as these forms all draw from the same resources, and it also ends the
    // descent into a form that draws itself.
    if (!form.isIndirect() || !visited.insert(form.getObjGen()).second) continue;
    auto bytes = decode_content_stream(form);
    if (!bytes) continue;
    auto inner = parse_content_operations(*bytes, resources);
    if (inner) collect_drawn_names(*inner, resources, names, visited, depth + 1);
  }
}

}  // namespace

// Returns true when the page cannot be scrubbed with certainty and has to be rasterised, false
// when it is done or a dry run found that it can be done.
bool scrub_page(QPDF& document, QPDFObjectHandle page, std::span<const MarkRect> marks, const ScrubOptions& options,
                RedactStats& stats, bool dry_run, ScrubTrace* trace) {
  try {
    auto ids = page_content_ids(page);
    if (!ids) return true;
    QPDFObjectHandle resources = resources_copy(page);
    ScrubContext context{document, std::vector<MarkRect>(marks.begin(), marks.end()), options, {}, {}, {}, 0, {}};
    const PdfBox visible = page_geometry(page).box;
    context.page_box = PageBox{visible.x0, visible.y0, visible.x1, visible.y1};
    // One state runs through all the streams, because a page's content streams read as one: a
    // matrix or font set in the first still holds in the second.
    ScrubState state = new_scrub_state(AffineMatrix{}, 0);

    std::vector<ScrubbedStream> streams;
    for (const QPDFObjGen& id : *ids) {
      QPDFObjectHandle stream = document.getObject(id);
      if (!stream.isStream()) return true;
      // A stream whose filters fail may still show something to a viewer:
      // it cannot be left in place unread.
      auto bytes = decode_content_stream(stream);
      if (!bytes) return true;
      auto operations = parse_content_operations(*bytes, resources);
      if (!operations) return true;
      streams.push_back({id, stream, scrub_content(context, *operations, resources, state)});
    }
    // Something under a mark that cannot be scrubbed for certain: the page
    // is rasterised rather than left as it was.
    if (context.uncertain) return true;
    // A dry run still adds its counts, but leaves the page and the trace as they were.
    stats += context.counters;
    if (dry_run) return false;
    if (trace) {
      trace->replaced_originals.insert(context.replaced_originals.begin(), context.replaced_originals.end());
      if (!context.removed_content.empty()) trace->removed_content[page.getObjGen()].insert(
          context.removed_content.begin(), context.removed_content.end());
    }

    // What was removed from the page must not survive as replacement or
    // alternate text of the marked content around it.
    bool resources_changed = false;
    // A marked content sequence can open in one stream and lose its text in the next, so a removal
    // in one strips the lists of all.
    const bool removed = std::any_of(streams.begin(), streams.end(),
                                     [](const ScrubbedStream& s) { return s.result.content_removed; });
    if (removed) {
      for (ScrubbedStream& scrubbed : streams) {
        if (strip_replacement_texts(scrubbed.result.operations)) scrubbed.result.changed = true;
      }
      resources_changed = strip_property_replacement_texts(resources);
    }

    std::set<std::string> used;
    std::set<std::string> replaced;
    std::set<ResourceName> used_resources;
    std::set<ResourceName> replaced_resources;
    std::vector<NamedCopy> copies;
    std::vector<QPDFObjGen> new_ids;
    for (ScrubbedStream& scrubbed : streams) {
      const std::set<std::string> names = xobject_names_used(scrubbed.result.operations);
      // The streams share one resources dictionary, so the names are gathered over all of them,
      // unchanged ones included. If the first stream replaces /Im1 and the second still draws it,
      // the name has to stay.
      used.insert(names.begin(), names.end());
      replaced.insert(scrubbed.result.replaced_names.begin(), scrubbed.result.replaced_names.end());
      const std::set<ResourceName> selected = resource_names_used(scrubbed.result.operations);
      used_resources.insert(selected.begin(), selected.end());
      replaced_resources.insert(scrubbed.result.replaced_resources.begin(), scrubbed.result.replaced_resources.end());
      if (!scrubbed.result.changed) {
        new_ids.push_back(scrubbed.id);
        continue;
      }
      // A changed stream becomes a new object, so another page that uses the old one still shows
      // its content; the old filters and length do not fit the new bytes.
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

    // A page that only inherits resources gets the copy as its own, even if nothing in it changed;
    // a change made in the page tree node would reach its other pages.
    const bool own_resources = page.getKey("/Resources").isDictionary();
    if (!copies.empty() || !replaced.empty() || !replaced_resources.empty() || resources_changed || !own_resources) {
      if (!page.isDictionary()) return true;
      store_redacted_xobjects(document, resources, copies);
      prune_xobject_names(resources, replaced, used);
      prune_resource_names(resources, replaced_resources, used_resources);
      page.replaceKey("/Resources", resources);
    }
    // The new contents list goes on last; if it cannot be set, the page counts as not scrubbed.
    return !set_page_contents(page, new_ids).has_value();
  } catch (const std::exception&) {
    return true;
  }
}

namespace {

bool is_original(QPDFObjectHandle value, const std::set<QPDFObjGen>& originals) {
  return value.isIndirect() && originals.contains(value.getObjGen());
}

// The names in a resources dictionary that refer to one of the originals:
// XObjects and patterns, and graphics states whose soft mask draws one.
std::set<ResourceName> names_of_originals(QPDFObjectHandle resources, const std::set<QPDFObjGen>& originals) {
  std::set<ResourceName> names;
  for (const char* category : {"/XObject", "/Pattern", "/ExtGState"}) {
    QPDFObjectHandle entries = resources.getKey(category);
    if (!entries.isDictionary()) continue;
    for (const std::string& name : entries.getKeys()) {
      QPDFObjectHandle value = entries.getKey(name);
      if (std::string_view(category) == "/ExtGState") {
        // A graphics state does not refer to the original itself; it is reached through /SMask and
        // then /G. Where /SMask is a name such as /None, that name is tested and matches nothing.
        QPDFObjectHandle soft_mask = value.isDictionary() ? value.getKey("/SMask") : value;
        value = soft_mask.isDictionary() ? soft_mask.getKey("/G") : soft_mask;
      }
      if (is_original(value, originals)) names.emplace(category, name);
    }
  }
  return names;
}

// Every page gets the resources it inherits as its own, so that the page
// tree's resources draw nothing any more and can lose the originals.
void push_down_resources(std::vector<QPDFObjectHandle>& pages, const std::set<QPDFObjGen>& originals) {
  // Every page takes its inherited resources before any page tree node
  // loses a name: a page later in the tree still inherits them whole.
  for (QPDFObjectHandle page : pages) {
    try {
      if (!page.getKey("/Resources").isDictionary()) {
        auto inherited = inherited_page_attribute(page, "/Resources");
        if (inherited && inherited->isDictionary()) page.replaceKey("/Resources", inherited->shallowCopy());
      }
    } catch (const std::exception&) {
      continue;
    }
  }
  std::set<QPDFObjGen> nodes_seen;
  for (QPDFObjectHandle page : pages) {
    try {
      QPDFObjectHandle node = page.getKey("/Parent");
      for (int depth = 0; depth < 64 && node.isDictionary() && node.isIndirect(); ++depth) {
        // A node seen before ends the climb, since the climb that first reached it went on to its
        // ancestors: with 500 pages under one node, that node is pruned once. The limit of 64
        // bounds the climb in a damaged tree.
        if (!nodes_seen.insert(node.getObjGen()).second) break;
        QPDFObjectHandle resources = node.getKey("/Resources");
        if (resources.isDictionary()) {
          const std::set<ResourceName> names = names_of_originals(resources, originals);
          if (!names.empty()) {
            QPDFObjectHandle copy = resources.shallowCopy();
            // With an empty set of used names each listed name is removed; the pages took their
            // own copies in the loop before.
            prune_resource_names(copy, names, {});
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
      // Only a page that names an original is looked at further, which spares decoding the content
      // of the others.
      const std::set<ResourceName> candidates = names_of_originals(resources, originals);
      if (candidates.empty()) continue;
      // A page whose content cannot be read keeps what it names.
      auto streams = page_operations(page, resources);
      if (!streams) continue;
      std::set<ResourceName> drawn;
      std::set<QPDFObjGen> visited;
      for (const auto& operations : *streams) collect_drawn_names(operations, resources, drawn, visited, 0);
      std::set<ResourceName> drop;
      for (const ResourceName& name : candidates) {
        // An original that the page still draws keeps its name, as on a page with no mark over the
        // same image; what goes is a name that is listed but not drawn.
        if (!drawn.contains(name)) drop.insert(name);
      }
      if (drop.empty()) continue;
      QPDFObjectHandle copy = resources.shallowCopy();
      prune_resource_names(copy, drop, {});
      page.replaceKey("/Resources", copy);
    } catch (const std::exception&) {
      continue;
    }
  }
}
