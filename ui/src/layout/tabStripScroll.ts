// How far the tab strip scrolls: far enough that a tab is wholly in view, and
// by the wheel, whose turns move the strip sideways.

/** Pixels one line of a wheel that counts in lines moves the strip. */
const LINE_PIXELS = 40;

/**
 * The scroll offset that shows the item [start, end) in a view `width` wide
 * now scrolled to `scroll`: unchanged when it is already in view, else the
 * nearest offset that shows it (its start when it is wider than the view).
 */
export function scrollToShow(scroll: number, width: number, start: number, end: number): number {
  if (start < scroll || end - start > width) return start;
  if (end > scroll + width) return end - width;
  return scroll;
}

/**
 * The sideways distance of a wheel turn over the strip: the larger of its two
 * deltas, in pixels (`mode` is the event's delta mode: 0 pixels, 1 lines,
 * 2 pages of `page` pixels).
 */
export function wheelDistance(deltaX: number, deltaY: number, mode: number, page: number): number {
  const delta = Math.abs(deltaX) > Math.abs(deltaY) ? deltaX : deltaY;
  return mode === 1 ? delta * LINE_PIXELS : mode === 2 ? delta * page : delta;
}
