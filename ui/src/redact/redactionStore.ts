// The redaction marks of every tab: a plan kept in the interface that
// changes nothing in the file until it is applied. Marks are kept sorted by
// page, then by the top of their first rect; a mark that covers the same
// rects as one already listed on its page is not added twice.
import { create } from "zustand";
import type { Rect } from "../client/types";

/** "area" and "text" for marks made by hand; the back end's sources for found ones. */
export type MarkSource = "area" | "text" | "search" | "email" | "phone" | "card" | "url" | "pattern";

export interface MarkInput {
  page: number;
  rects: Rect[];
  text?: string | null;
  source?: string | null;
}

export interface RedactionMark extends MarkInput {
  id: number;
}

/** How the pointer marks on the pages: by dragging areas, by selecting text, or not at all. */
export type MarkMode = "area" | "text" | null;

export interface RedactionState {
  byTab: Readonly<Record<string, readonly RedactionMark[]>>;
  mode: MarkMode;
  selected: number | null;
}

export const useRedactionStore = create<RedactionState>(() => ({ byTab: {}, mode: null, selected: null }));

const NO_MARKS: readonly RedactionMark[] = [];

/** Same number of rects, each within half a point of its partner in x, y, w and h. */
export function sameRects(a: readonly Rect[], b: readonly Rect[]): boolean {
  const near = (p: number, q: number) => Math.abs(p - q) <= 0.5;
  return a.length === b.length && a.every((r, i) => near(r.x, b[i].x) && near(r.y, b[i].y) && near(r.w, b[i].w) && near(r.h, b[i].h));
}

const topOf = (mark: MarkInput) => (mark.rects.length > 0 ? mark.rects[0].y : 0);

function sorted(marks: RedactionMark[]): RedactionMark[] {
  return marks.sort((a, b) => a.page - b.page || topOf(a) - topOf(b));
}

let nextId = 1;

export const marksOf = (tabKey: string): readonly RedactionMark[] => useRedactionStore.getState().byTab[tabKey] ?? NO_MARKS;

/** The marks of a tab, redrawn when they change. */
export const useTabMarks = (tabKey: string): readonly RedactionMark[] =>
  useRedactionStore((s) => s.byTab[tabKey] ?? NO_MARKS);

/**
 * Adds marks to a tab; answers how many were new. Marks without rects are
 * skipped, and so is a mark whose rects match a mark already listed on the
 * same page (or one accepted by this call).
 */
export function addMarks(tabKey: string, marks: readonly MarkInput[]): number {
  const list = [...marksOf(tabKey)];
  let added = 0;
  for (const mark of marks) {
    if (mark.rects.length === 0) continue;
    if (list.some((known) => known.page === mark.page && sameRects(known.rects, mark.rects))) continue;
    list.push({ ...mark, rects: mark.rects.map((r) => ({ ...r })), id: nextId++ });
    added += 1;
  }
  if (added > 0) useRedactionStore.setState((s) => ({ byTab: { ...s.byTab, [tabKey]: sorted(list) } }));
  return added;
}

/** Removes the marks with these ids from a tab (those added meanwhile stay). */
export function removeMarks(tabKey: string, ids: readonly number[]): void {
  const gone = new Set(ids);
  const list = marksOf(tabKey);
  if (!list.some((mark) => gone.has(mark.id))) return;
  useRedactionStore.setState((s) => ({
    byTab: { ...s.byTab, [tabKey]: list.filter((mark) => !gone.has(mark.id)) },
    selected: s.selected !== null && gone.has(s.selected) ? null : s.selected,
  }));
}

export function clearMarks(tabKey: string): void {
  removeMarks(
    tabKey,
    marksOf(tabKey).map((mark) => mark.id),
  );
}

/** A closed tab's marks go with it (tab keys are never used again). */
export function forgetTabs(tabKeys: readonly string[]): void {
  const known = useRedactionStore.getState().byTab;
  const gone = tabKeys.filter((key) => Object.prototype.hasOwnProperty.call(known, key));
  if (gone.length === 0) return;
  useRedactionStore.setState((s) => {
    const byTab = { ...s.byTab };
    const ids = new Set(gone.flatMap((key) => byTab[key].map((mark) => mark.id)));
    for (const key of gone) delete byTab[key];
    return { byTab, selected: s.selected !== null && ids.has(s.selected) ? null : s.selected };
  });
}

export const selectMark = (id: number | null) => useRedactionStore.setState({ selected: id });

/** Pressing the active mode turns marking off. */
export const toggleMode = (mode: Exclude<MarkMode, null>) =>
  useRedactionStore.setState((s) => ({ mode: s.mode === mode ? null : mode }));
