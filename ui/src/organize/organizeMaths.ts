// The page organiser's rules that need no window: which pages a click
// selects, where dragged pages land, the paper sizes and the sizes and
// names the dialogs send.

export type PaperId = "a4" | "a3" | "a5" | "letter" | "legal";
export type Orientation = "portrait" | "landscape";

/** Paper sizes in points, portrait (width × height). */
export const PAPER_SIZES: Readonly<Record<PaperId, { width: number; height: number; label: string }>> = {
  a4: { width: 595, height: 842, label: "A4" },
  a3: { width: 842, height: 1191, label: "A3" },
  a5: { width: 420, height: 595, label: "A5" },
  letter: { width: 612, height: 792, label: "Letter" },
  legal: { width: 612, height: 1008, label: "Legal" },
};

export const PAPER_IDS = Object.keys(PAPER_SIZES) as PaperId[];

/** The paper's [width, height] in points; landscape swaps the two. */
export function paperSize(paper: PaperId, orientation: Orientation): [number, number] {
  const { width, height } = PAPER_SIZES[paper];
  return orientation === "landscape" ? [height, width] : [width, height];
}

export const mmToPoints = (mm: number) => (mm * 72) / 25.4;

/**
 * The size of a blank page: "same" takes the first target page's size as it
 * is (the orientation does not apply); a page beyond the count takes the last
 * page, and a document without pages gets A4.
 */
export function blankPageSize(
  paper: PaperId | "same",
  orientation: Orientation,
  pageSizes: readonly [number, number][],
  firstTarget: number,
): [number, number] {
  if (paper !== "same") return paperSize(paper, orientation);
  if (pageSizes.length === 0) return paperSize("a4", "portrait");
  const size = pageSizes[Math.min(Math.max(0, firstTarget), pageSizes.length - 1)];
  return [size[0], size[1]];
}

export interface Modifiers {
  shift: boolean;
  /** Ctrl, or Cmd on the Mac. */
  toggle: boolean;
}

export interface PagePick {
  selection: number[];
  anchor: number | null;
}

const ascending = (pages: Iterable<number>) => [...new Set(pages)].sort((a, b) => a - b);

/**
 * The selection after a click on a card: Shift spans from the anchor (added to
 * the selection with Ctrl or Cmd, else replacing it; the anchor stays); Ctrl or
 * Cmd toggles the card; a plain click selects the card alone. Both of the last
 * two make the card the anchor.
 */
export function pickPages(current: PagePick, page: number, modifiers: Modifiers): PagePick {
  if (modifiers.shift && current.anchor !== null) {
    const from = Math.min(current.anchor, page);
    const to = Math.max(current.anchor, page);
    const span = Array.from({ length: to - from + 1 }, (_, i) => from + i);
    const selection = modifiers.toggle ? ascending([...current.selection, ...span]) : span;
    return { selection, anchor: current.anchor };
  }
  if (modifiers.toggle) {
    const selection = current.selection.includes(page)
      ? current.selection.filter((p) => p !== page)
      : ascending([...current.selection, page]);
    return { selection, anchor: page };
  }
  return { selection: [page], anchor: page };
}

/** The selection without the pages a shrunken document no longer has. */
export function keepBelow(selection: readonly number[], pageCount: number): number[] {
  return selection.filter((p) => p < pageCount);
}

/** The pages an action works on: the selection, or the current page when nothing is selected. */
export function targetPages(selection: readonly number[], currentPage: number): number[] {
  return selection.length > 0 ? [...selection] : [currentPage];
}

/** Where new pages go: after the last selected page, or at the end. */
export function insertPosition(selection: readonly number[], pageCount: number): number {
  return selection.length > 0 ? selection[selection.length - 1] + 1 : pageCount;
}

export type DropSide = "before" | "after";

export interface DropTarget {
  page: number;
  side: DropSide;
}

/** A drag starts once the pointer has moved this many pixels from the press. */
export const DRAG_THRESHOLD = 6;

export const movedFarEnough = (dx: number, dy: number) => Math.hypot(dx, dy) >= DRAG_THRESHOLD;

/** The index the dragged pages go in front of: the card's page, or the next one for its right half. */
export const dropIndex = (target: DropTarget) => (target.side === "before" ? target.page : target.page + 1);

/**
 * The new page order (old indices) after moving pages in front of the page
 * at index `at` (the page count for the end): the other pages keep their
 * order and the moved ones, ascending, go in where `at` stood among them.
 * Null when the order would not change.
 */
export function dropOrder(pageCount: number, moved: readonly number[], at: number): number[] | null {
  const movedSet = new Set(moved.filter((p) => p >= 0 && p < pageCount));
  if (movedSet.size === 0) return null;
  const movedPages = ascending(movedSet);
  const rest: number[] = [];
  let insertAt = -1;
  for (let page = 0; page < pageCount; page++) {
    if (page === at) insertAt = rest.length;
    if (!movedSet.has(page)) rest.push(page);
  }
  if (insertAt < 0) insertAt = rest.length;
  const order = [...rest.slice(0, insertAt), ...movedPages, ...rest.slice(insertAt)];
  return order.every((page, index) => page === index) ? null : order;
}

/** The new indices of the moved pages in an order. */
export function newPositions(order: readonly number[], moved: readonly number[]): number[] {
  const movedSet = new Set(moved);
  const positions: number[] = [];
  order.forEach((old, index) => {
    if (movedSet.has(old)) positions.push(index);
  });
  return positions;
}

/**
 * Where a keyboard move sends the selection: one place before its first page
 * (direction −1) or after its last (+1), as the index handed to `dropOrder`.
 */
export function stepIndex(selection: readonly number[], direction: -1 | 1, pageCount: number): number | null {
  if (selection.length === 0) return null;
  if (direction < 0) return selection[0] > 0 ? selection[0] - 1 : null;
  const last = selection[selection.length - 1];
  return last < pageCount - 1 ? last + 2 : null;
}

/** The path the extract dialog proposes: the document's name without ".pdf", then "-extract.pdf". */
export const extractName = (name: string) => `${name.replace(/\.pdf$/i, "")}-extract.pdf`;

/** A card's image scale: 150 CSS pixels wide in device pixels, never below 0.02. */
export function cardScale(pageWidth: number, devicePixelRatio: number): number {
  return Math.max(0.02, Math.round(((150 * devicePixelRatio) / pageWidth) * 1000) / 1000);
}
