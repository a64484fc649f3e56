// One search per tab: the streaming back-end search, its hits merged page by
// page into one list sorted by page, and the selected hit.
import { create } from "zustand";
import { pdfSearchCancel, pdfSearchStart } from "../client/commands";
import type { DocumentId, SearchEvent, SearchHit, SearchOptions } from "../client/types";
import { useDocumentStore } from "../documents/documentStore";

export interface SearchState {
  query: string;
  options: Required<SearchOptions>;
  hits: SearchHit[];
  byPage: Map<number, SearchHit[]>;
  current: number;
  searching: boolean;
  done: number;
  total: number;
  truncated: boolean;
  searchId: number | null;
  jumped: boolean;
  /** The document revision the hits belong to. */
  revision: number | null;
  /** Which run of the tab's search the entry belongs to. */
  gen: number;
}

export const defaultSearch = (): SearchState => ({
  query: "",
  options: { matchCase: false, wholeWord: false },
  hits: [],
  byPage: new Map(),
  current: -1,
  searching: false,
  done: 0,
  total: 0,
  truncated: false,
  searchId: null,
  jumped: false,
  revision: null,
  gen: 0,
});

const EMPTY = defaultSearch();
/** How long search events gather before they are applied together, after the first hits. */
export const BATCH_MS = 120;
let generation = 0;

interface SearchStoreState {
  byTab: Record<string, SearchState>;
}

export const useSearchStore = create<SearchStoreState>(() => ({ byTab: {} }));

export const searchOf = (tabKey: string): SearchState => useSearchStore.getState().byTab[tabKey] ?? EMPTY;
export const useSearch = (tabKey: string): SearchState => useSearchStore((s) => s.byTab[tabKey] ?? EMPTY);

function update(tabKey: string, change: (entry: SearchState) => Partial<SearchState>) {
  useSearchStore.setState((s) => {
    const entry = s.byTab[tabKey];
    if (!entry) return s;
    return { byTab: { ...s.byTab, [tabKey]: { ...entry, ...change(entry) } } };
  });
}

/** Merges one page's hits into the sorted list: that page's old hits go, the new ones stand in page order. */
export function mergePageHits(hits: SearchHit[], page: number, pageHits: SearchHit[]): SearchHit[] {
  return mergeHitBatch(hits, [{ page, hits: pageHits }]);
}

const byPageThenIndex = (a: SearchHit, b: SearchHit) => a.page - b.page || a.index - b.index;

/**
 * Merges the hits of several pages at once: the old hits of every page in the
 * batch go, and the batch's hits are merged into the sorted list in one pass
 * (a page given twice keeps its last hits).
 */
export function mergeHitBatch(hits: SearchHit[], batch: { page: number; hits: SearchHit[] }[]): SearchHit[] {
  const latest = new Map<number, SearchHit[]>();
  for (const entry of batch) latest.set(entry.page, entry.hits);
  const incoming = [...latest.values()].flat().sort(byPageThenIndex);
  const merged: SearchHit[] = [];
  let i = 0;
  for (const hit of hits) {
    if (latest.has(hit.page)) continue;
    while (i < incoming.length && byPageThenIndex(incoming[i], hit) < 0) merged.push(incoming[i++]);
    merged.push(hit);
  }
  while (i < incoming.length) merged.push(incoming[i++]);
  return merged;
}

export function groupByPage(hits: SearchHit[]): Map<number, SearchHit[]> {
  const map = new Map<number, SearchHit[]>();
  for (const hit of hits) {
    const list = map.get(hit.page);
    if (list) list.push(hit);
    else map.set(hit.page, [hit]);
  }
  return map;
}

/** The selection after a step: none goes to the first (forward) or last (backward) hit, else wraps around. */
export function stepIndex(current: number, count: number, direction: number): number {
  if (count === 0) return -1;
  if (current < 0) return direction > 0 ? 0 : count - 1;
  return (((current + direction) % count) + count) % count;
}

export function run(tabKey: string, doc: DocumentId, query: string, options: SearchOptions, fromPage: number): void {
  const previous = useSearchStore.getState().byTab[tabKey];
  if (previous?.searchId != null) void pdfSearchCancel(previous.searchId).catch(() => undefined);
  const opts = { matchCase: Boolean(options.matchCase), wholeWord: Boolean(options.wholeWord) };
  const revision = useDocumentStore.getState().tabs.find((t) => t.key === tabKey)?.doc.revision ?? null;
  const trimmed = query.trim();
  const gen = ++generation;
  const fresh = { ...defaultSearch(), query, options: opts, revision, gen };
  if (trimmed === "") {
    useSearchStore.setState((s) => ({ byTab: { ...s.byTab, [tabKey]: fresh } }));
    return;
  }
  useSearchStore.setState((s) => ({ byTab: { ...s.byTab, [tabKey]: { ...fresh, searching: true } } }));
  // Events of a replaced search are dropped: the entry must still be this run's.
  const stillMine = () => useSearchStore.getState().byTab[tabKey]?.gen === gen;
  // Events wait in a queue and are applied together: at once for the first
  // hits (the jump to them should not wait), then at most every BATCH_MS, so
  // a search streaming thousands of pages re-sorts and redraws a few times a
  // second instead of once per page.
  let queued: SearchEvent[] = [];
  let timer: ReturnType<typeof setTimeout> | null = null;
  const applyQueued = () => {
    timer = null;
    const events = queued;
    queued = [];
    if (stillMine()) applySearchEvents(tabKey, fromPage, events);
  };
  const onEvent = (event: SearchEvent) => {
    if (!stillMine()) return;
    queued.push(event);
    if (timer !== null) return;
    timer = setTimeout(applyQueued, searchOf(tabKey).jumped ? BATCH_MS : 0);
  };
  pdfSearchStart(doc, trimmed, opts, fromPage, onEvent).then(
    (id) => {
      if (stillMine() && searchOf(tabKey).searching) update(tabKey, () => ({ searchId: id }));
    },
    () => {
      if (stillMine()) update(tabKey, () => ({ searching: false }));
    },
  );
}

/** Applies a run of one search's events in their order: hits of all pages merged in one pass. */
function applySearchEvents(tabKey: string, fromPage: number, events: SearchEvent[]): void {
  update(tabKey, (entry) => {
    const change: Partial<SearchState> = {};
    const pages: { page: number; hits: SearchHit[] }[] = [];
    for (const event of events) {
      switch (event.type) {
        case "hits":
          pages.push({ page: event.page, hits: event.hits });
          break;
        case "progress":
          change.done = event.done;
          change.total = event.total;
          break;
        case "done":
          Object.assign(change, { searching: false, truncated: event.truncated, searchId: null });
          break;
        default:
          Object.assign(change, { searching: false, searchId: null });
      }
    }
    if (pages.length === 0) return change;
    const hits = mergeHitBatch(entry.hits, pages);
    if (entry.jumped) {
      const was = entry.hits[entry.current];
      const current = was ? hits.findIndex((h) => h.page === was.page && h.index === was.index) : -1;
      return { ...change, hits, byPage: groupByPage(hits), current };
    }
    let current = hits.findIndex((h) => h.page >= fromPage);
    if (current < 0) current = 0;
    queueMicrotask(() => goToHit(tabKey, hits[current]));
    return { ...change, hits, byPage: groupByPage(hits), current, jumped: true };
  });
}

export function goToHit(tabKey: string, hit: SearchHit | undefined): void {
  if (!hit) return;
  const top = hit.rects.length > 0 ? Math.min(...hit.rects.map((r) => r.y)) : undefined;
  useDocumentStore.getState().goToPage(tabKey, hit.page, top);
}

export function step(tabKey: string, direction: number): SearchHit | null {
  const entry = searchOf(tabKey);
  const current = stepIndex(entry.current, entry.hits.length, direction);
  if (current < 0) return null;
  update(tabKey, () => ({ current }));
  return entry.hits[current];
}

export function select(tabKey: string, index: number): SearchHit | null {
  const hit = searchOf(tabKey).hits[index];
  if (!hit) return null;
  update(tabKey, () => ({ current: index }));
  return hit;
}

export function stepHit(tabKey: string, direction: number): void {
  const hit = step(tabKey, direction);
  if (hit) goToHit(tabKey, hit);
}

/**
 * Pages move when a document changes: a tab whose query is set searches
 * again at every new revision, so hits are never drawn at stale places.
 */
export function installSearchRefresh(): () => void {
  return useDocumentStore.subscribe((state, previous) => {
    for (const tab of state.tabs) {
      const before = previous.tabs.find((t) => t.key === tab.key);
      if (!before || before.doc.revision === tab.doc.revision) continue;
      const entry = useSearchStore.getState().byTab[tab.key];
      if (!entry || entry.query.trim() === "") continue;
      run(tab.key, tab.doc.id, entry.query, entry.options, tab.view.page);
    }
    // Closed tabs drop their searches.
    const open = new Set(state.tabs.map((t) => t.key));
    const byTab = useSearchStore.getState().byTab;
    if (Object.keys(byTab).some((key) => !open.has(key))) {
      for (const key of Object.keys(byTab)) {
        if (!open.has(key) && byTab[key].searchId != null) void pdfSearchCancel(byTab[key].searchId!).catch(() => undefined);
      }
      useSearchStore.setState({ byTab: Object.fromEntries(Object.entries(byTab).filter(([key]) => open.has(key))) });
    }
  });
}
