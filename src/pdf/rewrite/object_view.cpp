/*
 * Answers repeated requests for a document's object-level view from a small cache keyed by
 * document and revision, and parses the document's bytes only on a miss. All that can fail comes
 * before the cache is touched.
 */
#include "pdf/rewrite/object_view.h"

#include <algorithm>

#include "pdf/document/documents.h"

Result<ObjectView> load_object_view(Engine& engine, DocumentId id) {
  auto document = get_document(engine, id);
  if (!document) return fail(std::move(document.error()));
  const uint64_t revision = (*document)->revision;
  auto& entries = engine.object_views.entries;
  for (const auto& entry : entries) {
    if (entry.document == id && entry.revision == revision) return entry.view;
  }

  auto bytes = document_bytes((*document)->pdf);
  if (!bytes) return fail(std::move(bytes.error()));
  auto loaded = load_for_edit(std::move(*bytes), (*document)->password);
  if (!loaded) return fail(std::move(loaded.error()));

  ObjectView view = std::make_shared<const ObjectDocument>(std::move(*loaded));
  std::erase_if(entries, [id](const auto& entry) { return entry.document == id; });
  // New views go in front, so the resize drops the one added longest ago; readers still holding it
  // keep it alive.
  entries.insert(entries.begin(), {revision, id, view});
  if (entries.size() > ObjectViewCache::kCapacity) entries.resize(ObjectViewCache::kCapacity);
  return view;
}
