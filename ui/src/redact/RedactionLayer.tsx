// The redaction marks drawn over a page while the redaction panel is open on
// the active tab. In area mode the layer takes the pointer and turns a drag
// into a mark kept on the page; in text mode a text selection over the page
// becomes a mark of the characters selected. Pressing a mark's box selects it.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { pdfRedactRects } from "../client/commands";
import type { Rect } from "../client/types";
import { useDocumentStore } from "../documents/documentStore";
import { PageLayerRegistry, type PageLayerProps } from "../registries";
import { enclosingPage, pointerToPage, rectStyle, selectionCharRanges, type Point } from "../tools";
import { pageSegments } from "../viewer/pageCaches";
import { clampedBand, isMarkBand, selectedText } from "./redactPlan";
import { addMarks, selectMark, useRedactionStore, useTabMarks } from "./redactionStore";

/** Whether the redaction panel is the open panel of this tab, the active one. */
export const useRedactionShown = (tabKey: string) =>
  useDocumentStore((s) => s.panel === "redact" && s.active === tabKey);

/**
 * Reads the browser selection over this page's text layer into a mark: the
 * characters selected become rects through the back end. Nothing is added
 * when the page has no selected text or its rects cannot be read.
 */
async function markSelection(layer: HTMLElement, { tabKey, doc, revision, page }: PageLayerProps): Promise<void> {
  const selection = window.getSelection();
  const textLayer = layer.parentElement?.querySelector(".pdf-text-layer");
  if (!selection || selection.isCollapsed || selection.rangeCount === 0 || !textLayer) return;
  if (!Array.from({ length: selection.rangeCount }, (_, i) => selection.getRangeAt(i)).some((r) => r.intersectsNode(textLayer))) return;
  let segments;
  try {
    segments = await pageSegments(doc, revision, page);
  } catch {
    return;
  }
  const ranges = selectionCharRanges(selection, textLayer, segments);
  if (ranges.length === 0) return;
  const text = selectedText(ranges, segments);
  // Every page's layer reads the selection first; it is cleared on the next turn.
  setTimeout(() => window.getSelection()?.removeAllRanges(), 0);
  let rects: Rect[];
  try {
    rects = await pdfRedactRects(doc, page, ranges.map((r) => [r.start, r.end] as [number, number]));
  } catch {
    return;
  }
  addMarks(tabKey, [{ page, rects, text, source: "text" }]);
}

export function RedactionLayer(props: PageLayerProps) {
  const { tabKey, page, size, cssScale } = props;
  const shown = useRedactionShown(tabKey);
  const marks = useTabMarks(tabKey);
  const mode = useRedactionStore((s) => s.mode);
  const selected = useRedactionStore((s) => s.selected);
  const rotation = useDocumentStore((s) => s.tabs.find((tab) => tab.key === tabKey)?.view.rotation ?? 0);
  const ref = useRef<HTMLDivElement>(null);
  const drag = useRef<{ start: Point; pointer: number } | null>(null);
  const [band, setBand] = useState<Rect | null>(null);
  const latest = useRef(props);
  latest.current = props;

  useEffect(() => {
    if (!shown || mode !== "text") return;
    const onUp = (event: MouseEvent) => {
      if (event.button !== 0 || !ref.current) return;
      void markSelection(ref.current, latest.current);
    };
    window.addEventListener("mouseup", onUp);
    return () => window.removeEventListener("mouseup", onUp);
  }, [shown, mode]);

  if (!shown) return null;

  const pointAt = (event: ReactPointerEvent) => {
    const pageElement = enclosingPage(event.currentTarget);
    return pageElement ? pointerToPage(event, pageElement, rotation, size, cssScale) : null;
  };
  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (mode !== "area" || event.button !== 0) return;
    const start = pointAt(event);
    if (!start) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { start, pointer: event.pointerId };
    setBand(clampedBand(start, start, size));
  };
  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current || current.pointer !== event.pointerId) return;
    const now = pointAt(event);
    if (now) setBand(clampedBand(current.start, now, size));
  };
  const onPointerUp = (event: ReactPointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current || current.pointer !== event.pointerId) return;
    drag.current = null;
    const now = pointAt(event) ?? current.start;
    const rect = clampedBand(current.start, now, size);
    setBand(null);
    if (isMarkBand(rect)) addMarks(tabKey, [{ page, rects: [rect], source: "area" }]);
  };
  const onPointerCancel = () => {
    drag.current = null;
    setBand(null);
  };

  const onPage = marks.filter((mark) => mark.page === page);
  return (
    <div
      ref={ref}
      className="redact-layer"
      data-mode={mode ?? "off"}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerCancel}
    >
      {onPage.map((mark) =>
        mark.rects.map((rect, i) => (
          <div
            key={`${mark.id}:${i}`}
            className="redact-box"
            data-mark={mark.id}
            data-selected={mark.id === selected ? "true" : undefined}
            style={rectStyle(rect, cssScale)}
            onPointerDown={(event) => {
              if (event.button !== 0) return;
              event.stopPropagation();
              selectMark(mark.id);
            }}
          />
        )),
      )}
      {band && <div className="redact-band" style={rectStyle(band, cssScale)} />}
    </div>
  );
}

PageLayerRegistry.register({ id: "redact", order: 80, Layer: RedactionLayer });
