// Where each page card stands in the organiser's grid, which cards are near
// enough to the visible part to be drawn, and which card a point is over.

/** Width of every card's image in CSS pixels. */
export const CARD_WIDTH = 150;
/** Space between cards, wide enough for the drop marker 8 pixels beside a card. */
export const COLUMN_GAP = 28;
export const ROW_GAP = 20;
/** The page number below each card. */
export const LABEL_HEIGHT = 24;
/** The scrolling pane's margin around the block of cards. */
export const GRID_MARGIN = 24;
/** Cards are drawn once they come within this distance of the visible part. */
export const RENDER_MARGIN = 400;

export interface CardBox {
  page: number;
  x: number;
  y: number;
  /** The image's height: the page's shape at 150 pixels wide. */
  imageHeight: number;
}

export interface CardLayout {
  columns: number;
  cards: CardBox[];
  /** Top of each row and its height (tallest image plus the label). */
  rows: { y: number; height: number }[];
  /** The block of cards, without the margin. */
  width: number;
  height: number;
}

export const cardImageHeight = ([width, height]: readonly [number, number]) =>
  Math.max(1, Math.round((CARD_WIDTH * height) / Math.max(1, width)));

/** Lays the cards out in as many columns as the pane's inner width holds (at least one). */
export function layoutCards(pageSizes: readonly (readonly [number, number])[], paneWidth: number): CardLayout {
  const inner = Math.max(0, paneWidth - 2 * GRID_MARGIN);
  const columns = Math.max(1, Math.floor((inner + COLUMN_GAP) / (CARD_WIDTH + COLUMN_GAP)));
  const cards: CardBox[] = [];
  const rows: { y: number; height: number }[] = [];
  let y = 0;
  for (let first = 0; first < pageSizes.length; first += columns) {
    let tallest = 0;
    for (let page = first; page < Math.min(pageSizes.length, first + columns); page++) {
      const imageHeight = cardImageHeight(pageSizes[page]);
      tallest = Math.max(tallest, imageHeight);
      cards.push({ page, x: (page - first) * (CARD_WIDTH + COLUMN_GAP), y, imageHeight });
    }
    rows.push({ y, height: tallest + LABEL_HEIGHT });
    y += tallest + LABEL_HEIGHT + ROW_GAP;
  }
  const used = Math.min(columns, pageSizes.length);
  return {
    columns,
    cards,
    rows,
    width: used === 0 ? 0 : used * CARD_WIDTH + (used - 1) * COLUMN_GAP,
    height: rows.length === 0 ? 0 : y - ROW_GAP,
  };
}

/**
 * The cards of the rows that come within `margin` pixels of the visible band
 * [top, top + height) of the block (coordinates of the block, not the pane).
 */
export function cardsNear(layout: CardLayout, top: number, height: number, margin = RENDER_MARGIN): CardBox[] {
  const from = top - margin;
  const to = top + height + margin;
  const near: CardBox[] = [];
  layout.rows.forEach((row, index) => {
    if (row.y + row.height <= from || row.y >= to) return;
    const first = index * layout.columns;
    near.push(...layout.cards.slice(first, first + layout.columns));
  });
  return near;
}

/**
 * The card a point of the block is over and the half of it: "before" for the
 * left half, "after" for the right. Points in the gaps are over no card.
 */
export function cardAt(layout: CardLayout, x: number, y: number): { page: number; side: "before" | "after" } | null {
  const rowIndex = layout.rows.findIndex((row) => y >= row.y && y < row.y + row.height);
  if (rowIndex < 0) return null;
  const column = Math.floor(x / (CARD_WIDTH + COLUMN_GAP));
  const within = x - column * (CARD_WIDTH + COLUMN_GAP);
  if (column < 0 || column >= layout.columns || within >= CARD_WIDTH) return null;
  const card = layout.cards[rowIndex * layout.columns + column];
  if (!card) return null;
  return { page: card.page, side: within < CARD_WIDTH / 2 ? "before" : "after" };
}

/** Within this distance of the pane's top or bottom edge a drag scrolls the grid. */
export const EDGE_ZONE = 48;

/**
 * Pixels a drag scrolls the grid each frame with the pointer at y, between
 * the pane's top and bottom: up to 24 the deeper into an edge zone, negative
 * at the top; 0 elsewhere, outside the pane included.
 */
export function edgeScrollStep(y: number, top: number, bottom: number): number {
  if (y < top || y >= bottom) return 0;
  const depth = y < top + EDGE_ZONE ? top + EDGE_ZONE - y : y > bottom - EDGE_ZONE ? y - (bottom - EDGE_ZONE) : 0;
  if (depth === 0) return 0;
  const step = Math.ceil((24 * Math.min(depth, EDGE_ZONE)) / EDGE_ZONE);
  return y < top + EDGE_ZONE ? -step : step;
}
