// A closed document leaves nothing behind in the interface's shared caches:
// its pages' text, links and content objects, its thumbnail bitmaps and its form fields are
// keyed by its id, which is never used again, so they would otherwise only age out. With the
// last document closed, the pixel buffers kept for reuse go too.
import { useDocumentStore } from "../documents/documentStore";
import { contentObjectCache } from "../edit/contentObjectCache";
import { dropFormList } from "../forms/formStore";
import { forgetDocumentBitmaps } from "../sidebar/bitmapCache";
import { forgetDocumentPages } from "./pageCaches";
import { emptyPixelPool } from "./render";

export function installClosedDocumentRelease(): () => void {
  return useDocumentStore.subscribe((state, previous) => {
    if (state.tabs === previous.tabs) return;
    const open = new Set(state.tabs.map((tab) => tab.doc.id));
    for (const tab of previous.tabs) {
      if (open.has(tab.doc.id)) continue;
      forgetDocumentPages(tab.doc.id);
      forgetDocumentBitmaps(tab.doc.id);
      contentObjectCache.forget(tab.doc.id);
      dropFormList(tab.doc.id);
    }
    if (state.tabs.length === 0) emptyPixelPool();
  });
}
