import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { DocumentId } from "../client/types";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { recyclePixels, releaseCanvas, requestRender } from "../viewer/render";
import { roundScale } from "../viewer/zoom";
import { cachedBitmap, storeBitmap } from "./bitmapCache";
import { mountedEntries, THUMB_WIDTH, thumbnailEntries } from "./thumbnailGeometry";

interface ThumbnailItemProps {
  doc: DocumentId;
  revision: number;
  page: number;
  size: [number, number];
  rotation: number;
  y: number;
  height: number;
  active: boolean;
  onSelect(): void;
}

function drawInto(canvas: HTMLCanvasElement, bitmap: ImageBitmap) {
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  canvas.getContext("2d")?.drawImage(bitmap, 0, 0);
}

export function ThumbnailItem({ doc, revision, page, size, rotation, y, height, active, onSelect }: ThumbnailItemProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const imageHeight = height - 26;
  const turned = rotation === 90 || rotation === 270;
  useEffect(() => {
    const key = `${doc}:${revision}:${page}:${rotation % 180}`;
    const known = cachedBitmap(key);
    if (known) {
      if (canvasRef.current) drawInto(canvasRef.current, known);
      return;
    }
    const width = turned ? (THUMB_WIDTH * size[0]) / size[1] : THUMB_WIDTH;
    const scale = Math.max(0.02, roundScale((width * (window.devicePixelRatio || 1)) / size[0]));
    const handle = requestRender(doc, page, scale, null, "prefetch");
    let live = true;
    handle.promise
      .then((image) =>
        createImageBitmap(new ImageData(image.data, image.width, image.height)).then((bitmap) => {
          recyclePixels(image);
          return bitmap;
        }),
      )
      .then(
        (bitmap) => {
          // A bitmap that arrives after its document closed is released at once.
          if (!useDocumentStore.getState().tabs.some((tab) => tab.doc.id === doc)) {
            bitmap.close();
            return;
          }
          storeBitmap(key, bitmap);
          if (live && canvasRef.current) drawInto(canvasRef.current, bitmap);
        },
        () => undefined,
      );
    return () => {
      live = false;
      handle.cancel();
    };
  }, [doc, revision, page, rotation, size, turned]);
  useEffect(() => {
    const canvas = canvasRef.current;
    return () => releaseCanvas(canvas);
  }, []);
  const w = turned ? imageHeight : THUMB_WIDTH;
  const h = turned ? THUMB_WIDTH : imageHeight;
  return (
    <div role="option" aria-selected={active} className="thumb" style={{ top: y, height }} onClick={onSelect} data-thumb={page}>
      <div className="thumb-frame" style={{ height: imageHeight }}>
        <canvas
          ref={canvasRef}
          style={{ width: w, height: h, marginLeft: -w / 2, marginTop: -h / 2, transform: rotation ? `rotate(${rotation}deg)` : undefined }}
        />
      </div>
      <div className="thumb-number">{page + 1}</div>
    </div>
  );
}

/** Page thumbnails, mounted only near the visible part of the list. */
export function ThumbnailList({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const tab = useDocumentStore((s) => s.tabs.find((x) => x.key === tabKey));
  const listRef = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [visibleHeight, setVisibleHeight] = useState(600);
  const scroller = () => listRef.current?.parentElement ?? null;

  useLayoutEffect(() => {
    const el = scroller();
    if (!el) return;
    const measure = () => setVisibleHeight(el.clientHeight || 600);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    const onScroll = () => setScrollTop(el.scrollTop);
    el.addEventListener("scroll", onScroll);
    return () => {
      observer.disconnect();
      el.removeEventListener("scroll", onScroll);
    };
  }, []);

  const sizes = tab?.doc.pageSizes ?? [];
  const rotation = tab?.view.rotation ?? 0;
  const current = tab?.view.page ?? 0;
  const { entries, height } = thumbnailEntries(sizes, rotation);

  useEffect(() => {
    const el = scroller();
    const entry = entries[current];
    if (!el || !entry) return;
    if (entry.y < el.scrollTop || entry.y + entry.height > el.scrollTop + el.clientHeight) {
      el.scrollTop = entry.y - el.clientHeight / 3;
      setScrollTop(el.scrollTop);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [current, sizes, rotation]);

  if (!tab) return null;
  return (
    <div ref={listRef} role="listbox" aria-label={t("sidebar.thumbnails")} className="thumb-list" style={{ height }}>
      {mountedEntries(entries, scrollTop, visibleHeight).map((entry) => (
        <ThumbnailItem
          key={entry.page}
          doc={tab.doc.id}
          revision={tab.doc.revision}
          page={entry.page}
          size={sizes[entry.page]}
          rotation={rotation}
          y={entry.y}
          height={entry.height}
          active={entry.page === current}
          onSelect={() => useDocumentStore.getState().goToPage(tabKey, entry.page)}
        />
      ))}
    </div>
  );
}
