import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { DocumentId, PageLink, Rect, SearchHit, TextSegment } from "../client/types";
import { openExternal } from "../client/shellOps";
import { PageLayerRegistry, useRegistry } from "../registries";
import type { PageBox } from "./layout";
import { claimFirstImage } from "./firstImage";
import { pageLinks, pageSegments } from "./pageCaches";
import { CANCELLED, paintBitmap, recyclePixels, releaseCanvas, requestRender, type PageImage } from "./render";
import { planPageRender } from "./renderPlan";
import { rotationTransform, unrotateRect } from "./rotation";
import { TextLayer } from "./TextLayer";
import { useDebounced } from "./useDebounced";
import { notePagePainted } from "../testing/viewerProbe";

export interface PageViewProps {
  tabKey: string;
  doc: DocumentId;
  revision: number;
  page: number;
  /** Unrotated page size in points. */
  size: [number, number];
  cssScale: number;
  rotation: number;
  box: PageBox;
  /** The part of the displayed box on screen, relative to the box, or null. */
  visible: Rect | null;
  hits: SearchHit[];
  currentHit: SearchHit | null;
  onNavigate(page: number): void;
  label: string;
}

interface Tile {
  key: string;
  rect: Rect;
  W: number;
  H: number;
  image: PageImage;
}

function TileCanvas({ tile }: { tile: Tile }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    if (ref.current) paintBitmap(ref.current, tile.image);
  }, [tile]);
  useEffect(() => {
    const canvas = ref.current;
    return () => releaseCanvas(canvas);
  }, []);
  return (
    <canvas
      ref={ref}
      className="pdf-tile"
      data-tile={tile.key}
      style={{
        left: `${(tile.rect.x / tile.W) * 100}%`,
        top: `${(tile.rect.y / tile.H) * 100}%`,
        width: `${(tile.rect.w / tile.W) * 100}%`,
        height: `${(tile.rect.h / tile.H) * 100}%`,
      }}
    />
  );
}

/** One page: a base image of the whole page, sharp tiles of its visible part at high zoom, and its layers. */
export function PageView(props: PageViewProps) {
  const { tabKey, doc, revision, page, size, cssScale, rotation, box, visible, hits, currentHit, onNavigate, label } =
    props;
  const W = size[0] * cssScale;
  const H = size[1] * cssScale;
  const ratio = typeof window !== "undefined" && window.devicePixelRatio ? window.devicePixelRatio : 1;
  const deviceScale = useDebounced(cssScale * ratio, 140);

  const deviceVisible = (() => {
    if (!visible) return null;
    const r = unrotateRect(visible, rotation, W, H);
    const k = deviceScale / cssScale;
    return { x: r.x * k, y: r.y * k, w: r.w * k, h: r.h * k };
  })();
  const plan = planPageRender(size, deviceScale, deviceVisible);
  const fullW = Math.max(1, Math.round(size[0] * plan.tileScale));
  const fullH = Math.max(1, Math.round(size[1] * plan.tileScale));
  const tileKeys = plan.tiles.map((t) => `${plan.tileScale}:${t.x}:${t.y}`).join(",");

  const baseRef = useRef<HTMLCanvasElement>(null);
  const [baseReady, setBaseReady] = useState(false);
  /** The base request of this revision has answered (pixels or a failure). */
  const [baseAnswered, setBaseAnswered] = useState(false);
  const [tiles, setTiles] = useState<Tile[]>([]);
  const [segments, setSegments] = useState<TextSegment[] | null>(null);
  const [links, setLinks] = useState<PageLink[]>([]);
  const onScreen = visible !== null;
  const onScreenRef = useRef(onScreen);
  onScreenRef.current = onScreen;

  // A new revision: no tiles, and the base stays transparent until its new image arrives.
  useEffect(() => {
    const canvas = baseRef.current;
    return () => releaseCanvas(canvas);
  }, []);
  const revisionRef = useRef(revision);
  useEffect(() => {
    if (revisionRef.current === revision) return;
    revisionRef.current = revision;
    setTiles([]);
    setBaseReady(false);
    setBaseAnswered(false);
    setSegments(null);
    setLinks([]);
  }, [revision]);

  // Asked for while the page is committed, not after the frame that first shows it: a page scrolled
  // to would otherwise wait one frame more for its image.
  useLayoutEffect(() => {
    let current = true;
    const handle =
      claimFirstImage(doc, page, plan.baseScale) ??
      requestRender(doc, page, plan.baseScale, null, onScreenRef.current ? "visible" : "prefetch");
    handle.promise.then(
      (image) => {
        // The image a document opened with cannot be withdrawn: one that arrives after the page
        // asked for another revision or scale would cover the newer image, so it is dropped.
        if (!current || !baseRef.current) {
          recyclePixels(image);
          return;
        }
        paintBitmap(baseRef.current, image);
        recyclePixels(image);
        setBaseReady(true);
        setBaseAnswered(true);
        notePagePainted(doc, page, revision);
      },
      (error) => {
        if (current && error !== CANCELLED) setBaseAnswered(true);
      },
    );
    return () => {
      current = false;
      handle.cancel();
    };
  }, [doc, revision, page, plan.baseScale]);

  useEffect(() => {
    const wanted = new Set(tileKeys === "" ? [] : tileKeys.split(","));
    setTiles((drawn) => {
      const kept = drawn.filter((t) => wanted.has(t.key));
      return kept.length === drawn.length ? drawn : kept;
    });
    const handles = plan.tiles.map((rect) => {
      const key = `${plan.tileScale}:${rect.x}:${rect.y}`;
      const handle = requestRender(doc, page, plan.tileScale, rect, "visible");
      handle.promise.then(
        (image) =>
          setTiles((drawn) =>
            drawn.some((t) => t.key === key) ? drawn : [...drawn, { key, rect, W: fullW, H: fullH, image }],
          ),
        () => undefined,
      );
      return handle;
    });
    return () => handles.forEach((h) => h.cancel());
    // The key list stands for the plan's tiles.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tileKeys, doc, revision, page]);

  // Text and links are asked for once the page's image has answered: the engine serves requests of
  // one priority newest first, so asking at once would put them before the image of a page just
  // scrolled to, and their replies would take the script thread while its image waits.
  useEffect(() => {
    if (!onScreen || !baseAnswered) return;
    let live = true;
    if (segments === null) pageSegments(doc, revision, page).then((s) => live && setSegments(s), () => undefined);
    pageLinks(doc, revision, page).then((l) => live && setLinks(l), () => undefined);
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [onScreen, baseAnswered, doc, revision, page]);

  const layers = useRegistry(PageLayerRegistry);
  return (
    <div
      className="pdf-page"
      data-page={page}
      role="img"
      aria-label={label}
      style={{ left: box.x, top: box.y, width: box.w, height: box.h }}
    >
      <div className="pdf-page-inner" style={{ width: W, height: H, transform: rotationTransform(rotation, W, H) }}>
        <canvas ref={baseRef} className="pdf-base" style={{ opacity: baseReady ? 1 : 0 }} />
        {tiles.map((tile) => (
          <TileCanvas key={tile.key} tile={tile} />
        ))}
        {hits.map((hit) =>
          hit.rects.map((r, i) => (
            <div
              key={`${hit.index}:${i}`}
              className="pdf-hit"
              data-current={hit === currentHit ? "true" : undefined}
              style={{ left: r.x * cssScale, top: r.y * cssScale, width: r.w * cssScale, height: r.h * cssScale }}
            />
          )),
        )}
        {segments && <TextLayer segments={segments} cssScale={cssScale} />}
        {links.map((link, i) => (
          <a
            key={i}
            className="pdf-link"
            href={link.uri ?? (link.page !== null ? `#page-${link.page + 1}` : undefined)}
            title={link.uri ?? undefined}
            style={{
              left: link.rect.x * cssScale,
              top: link.rect.y * cssScale,
              width: link.rect.w * cssScale,
              height: link.rect.h * cssScale,
            }}
            onClick={(event) => {
              event.preventDefault();
              if (link.uri) void openExternal(link.uri);
              else if (link.page !== null) onNavigate(link.page);
            }}
          />
        ))}
        {layers.map((entry) => (
          <entry.Layer key={entry.id} tabKey={tabKey} doc={doc} revision={revision} page={page} size={size} cssScale={cssScale} />
        ))}
      </div>
    </div>
  );
}
