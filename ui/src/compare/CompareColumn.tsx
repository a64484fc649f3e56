import { useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import { pdfCompareOverlay } from "../client/commands";
import type { DocumentId, DocumentState } from "../client/types";
import { decodeRgba, paintBitmap, recyclePixels, releaseCanvas, requestRender } from "../viewer/render";
import { pagesNear, type ColumnLayout, type Side } from "./compareLayout";
import { KIND_COLOURS, type Comparison } from "./compareStore";

/** Pages within this many pixels of the visible range are drawn. */
const NEAR_MARGIN = 800;

export interface CompareColumnProps {
  side: Side;
  doc: DocumentState;
  comparison: Comparison;
  layout: ColumnLayout;
  width: number;
  scrollRef: RefObject<HTMLDivElement | null>;
  onScroll(side: Side): void;
  label: string;
}

/** One document's pages stacked in a scrolling column, with the change boxes of its side. */
export function CompareColumn({ side, doc, comparison, layout, width, scrollRef, onScroll, label }: CompareColumnProps) {
  const [visible, setVisible] = useState({ top: 0, height: 1200 });

  const measure = () => {
    const element = scrollRef.current;
    if (!element) return;
    const top = element.scrollTop;
    const height = element.clientHeight;
    setVisible((previous) => (previous.top === top && previous.height === height ? previous : { top, height }));
  };
  useLayoutEffect(measure, [width, layout, scrollRef]);
  useEffect(() => {
    const element = scrollRef.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [scrollRef]);

  const scrolled = () => {
    onScroll(side);
    measure();
  };

  const near = useMemo(() => pagesNear(layout, visible.top, visible.height, NEAR_MARGIN), [layout, visible]);
  const scale = Math.min(4, layout.k * (window.devicePixelRatio || 1));
  const pageCount = layout.tops.length;
  const { changes, pairs } = comparison.result;
  const current = comparison.current;

  return (
    <div className="compare-side" data-side={side}>
      <div className="compare-column-label" title={label}>
        {label}
      </div>
      <div
        ref={scrollRef}
        className="compare-column scroll-thin"
        data-side={side}
        tabIndex={0}
        role="region"
        aria-label={label}
        onScroll={scrolled}
      >
      <div className="compare-column-content" style={{ height: layout.total }}>
        {/* Only the pages near the visible part (and their boxes) are in the document: a long
            document's column stays a handful of elements however far it scrolls. */}
        {[...near].map((page) => (
          <div
            key={page}
            className="compare-page"
            data-page={page}
            style={{ top: layout.tops[page], left: layout.lefts[page], width: layout.widths[page], height: layout.heights[page] }}
          >
            <ComparePage doc={doc.id} revision={doc.revision} page={page} scale={scale} near />
            {side === "b" && comparison.overlay && (
              <PageOverlay comparison={comparison} pageB={page} pairs={pairs} scale={scale} />
            )}
          </div>
        ))}
        {changes.map((change, index) => {
          const page = side === "a" ? change.pageA : change.pageB;
          const rects = side === "a" ? change.rectsA : change.rectsB;
          if (page === null || page >= pageCount || rects.length === 0 || !near.has(page)) return null;
          const chosen = index === current;
          const colour = KIND_COLOURS[change.kind] ?? KIND_COLOURS.changed;
          return rects.map((rect, at) => (
            <div
              key={`${change.id}:${at}`}
              className="compare-box"
              data-change={index}
              data-kind={change.kind}
              data-current={chosen || undefined}
              style={{
                left: layout.lefts[page] + rect.x * layout.k - 1,
                top: layout.tops[page] + rect.y * layout.k - 1,
                width: rect.w * layout.k + 2,
                height: rect.h * layout.k + 2,
                borderWidth: chosen ? 2 : 1.5,
                borderColor: colour,
                background: colour + (chosen ? "33" : "1a"),
              }}
            />
          ));
        })}
      </div>
      </div>
    </div>
  );
}

/** The page's image, asked for while the page is near the visible range. */
export function ComparePage({ doc, revision, page, scale, near }: { doc: DocumentId; revision: number; page: number; scale: number; near: boolean }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    if (!near) return;
    const handle = requestRender(doc, page, scale, null, "visible");
    handle.promise.then(
      (image) => {
        if (canvas.current) {
          paintBitmap(canvas.current, image);
          canvas.current.dataset.drawn = "true";
        }
        recyclePixels(image);
      },
      () => undefined, // a failed or cancelled page stays blank
    );
    return () => handle.cancel();
  }, [doc, revision, page, scale, near]);
  useEffect(() => {
    const element = canvas.current;
    return () => releaseCanvas(element);
  }, []);
  return <canvas ref={canvas} className="compare-page-image" />;
}

function PageOverlay({ comparison, pageB, pairs, scale }: { comparison: Comparison; pageB: number; pairs: Comparison["result"]["pairs"]; scale: number }) {
  const pageA = pairs.find((pair) => pair[1] === pageB)?.[0];
  if (pageA === undefined || pageA === null) return null;
  return <OverlayCanvas a={comparison.docA} pageA={pageA} b={comparison.docB} pageB={pageB} scale={scale} />;
}

/** The pixel differences of the two pages, laid over the revised page; lets the pointer through. */
export function OverlayCanvas({ a, pageA, b, pageB, scale }: { a: DocumentId; pageA: number; b: DocumentId; pageB: number; scale: number }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    let current = true;
    pdfCompareOverlay(a, pageA, b, pageB, scale)
      .then((bytes) => {
        if (current && canvas.current) paintBitmap(canvas.current, decodeRgba(bytes));
      })
      .catch(() => undefined); // no overlay for this page
    return () => {
      current = false;
    };
  }, [a, pageA, b, pageB, scale]);
  useEffect(() => {
    const element = canvas.current;
    return () => releaseCanvas(element);
  }, []);
  return <canvas ref={canvas} className="compare-overlay" data-overlay={pageB} />;
}
