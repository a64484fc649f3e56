// Character ranges of a page's text picked by the browser selection, for the
// layers that mark text (highlights, redaction). Offsets count Unicode code
// points, as the back end's page text does.
import type { TextSegment } from "../client/types";

export interface CharRange {
  start: number;
  end: number;
}

const codePoints = (text: string) => Array.from(text).length;

/** Drops empty ranges, sorts by start and joins ranges that touch or overlap. */
export function mergeRanges(ranges: CharRange[]): CharRange[] {
  const sorted = ranges.filter((r) => r.end > r.start).sort((a, b) => a.start - b.start);
  const merged: CharRange[] = [];
  for (const r of sorted) {
    const last = merged[merged.length - 1];
    if (last && r.start <= last.end) last.end = Math.max(last.end, r.end);
    else merged.push({ ...r });
  }
  return merged;
}

/** The selection's offset inside `span` at a range boundary, in code points of the span's text. */
function offsetIn(span: Element, container: Node, offset: number, atEnd: boolean): number {
  const text = span.textContent ?? "";
  if (container.nodeType === Node.TEXT_NODE) {
    // UTF-16 offset inside this text node; text nodes before it inside the span count too.
    let before = "";
    const walker = document.createTreeWalker(span, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n && n !== container; n = walker.nextNode()) before += n.textContent ?? "";
    return codePoints(before + (container.textContent ?? "").slice(0, offset));
  }
  // A boundary between children: at the span's very start it is 0, past a child it is the whole text.
  if (!atEnd) return 0;
  return offset === 0 ? 0 : codePoints(text);
}

/**
 * The character ranges of the page text that `selection` covers inside
 * `textLayer` (one span per segment, in the order of `segments`).
 */
export function selectionCharRanges(selection: Selection, textLayer: Element, segments: TextSegment[]): CharRange[] {
  const spans = Array.from(textLayer.querySelectorAll("span"));
  const ranges: CharRange[] = [];
  for (let r = 0; r < selection.rangeCount; r++) {
    const range = selection.getRangeAt(r);
    spans.forEach((span, i) => {
      const segment = segments[i];
      if (!segment || !range.intersectsNode(span)) return;
      const length = codePoints(span.textContent ?? "");
      const start = span.contains(range.startContainer) ? offsetIn(span, range.startContainer, range.startOffset, false) : 0;
      const end = span.contains(range.endContainer) ? offsetIn(span, range.endContainer, range.endOffset, true) : length;
      if (end > start) ranges.push({ start: segment.start + start, end: segment.start + end });
    });
  }
  return mergeRanges(ranges);
}
