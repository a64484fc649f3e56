// The last comparison of each tab (the tab of the original document), kept
// until the tab's next comparison replaces it.
import { create } from "zustand";
import type { Change, ChangeKind, CompareResult, DocumentId } from "../client/types";

export interface Comparison {
  /** Key of the tab holding the revised document. */
  b: string;
  docA: DocumentId;
  docB: DocumentId;
  result: CompareResult;
  current: number | null;
  overlay: boolean;
}

interface CompareState {
  byTab: Readonly<Record<string, Comparison | undefined>>;
}

export const useCompareStore = create<CompareState>(() => ({ byTab: {} }));

export const CompareStore = useCompareStore;

// End-to-end tests read the comparisons.
if (typeof navigator !== "undefined" && navigator.webdriver === true)
  (window as unknown as { compareStore?: typeof useCompareStore }).compareStore = useCompareStore;

export function setComparison(tabKey: string, comparison: Comparison): void {
  useCompareStore.setState((state) => ({ byTab: { ...state.byTab, [tabKey]: comparison } }));
}

/** Merges into the tab's comparison; nothing when the tab has none. */
export function updateComparison(tabKey: string, partial: Partial<Comparison>): void {
  useCompareStore.setState((state) => {
    const existing = state.byTab[tabKey];
    return existing ? { byTab: { ...state.byTab, [tabKey]: { ...existing, ...partial } } } : state;
  });
}

/** The kinds in the order of the summary, with their colours. */
export const CHANGE_KINDS: readonly ChangeKind[] = ["changed", "added", "deleted", "pageAdded", "pageDeleted", "visual"];

export const KIND_COLOURS: Readonly<Record<ChangeKind, string>> = {
  changed: "#0a66ff",
  added: "#1f9d55",
  deleted: "#d70015",
  pageAdded: "#1f9d55",
  pageDeleted: "#d70015",
  visual: "#f59e0b",
};

/** The kinds that have changes, in summary order, with their counts. */
export function countByKind(changes: readonly Change[]): [ChangeKind, number][] {
  return CHANGE_KINDS.map((kind) => [kind, changes.filter((c) => c.kind === kind).length] as [ChangeKind, number]).filter(
    ([, count]) => count > 0,
  );
}

/** Next change, wrapping; the first when none is selected; null without changes. */
export function nextChange(current: number | null, count: number): number | null {
  if (count === 0) return null;
  return current === null ? 0 : (current + 1) % count;
}

/** Previous change, wrapping; the last when none is selected; null without changes. */
export function previousChange(current: number | null, count: number): number | null {
  if (count === 0) return null;
  return current === null ? count - 1 : (current - 1 + count) % count;
}
