import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { libraryLastPage } from "../client/commands";
import { useDocumentStore, type DocumentTab } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { useSearch } from "../search/searchStore";
import { anchorAt, scrollForAnchor, type ZoomAnchor } from "./anchor";
import { noteViewerWidth } from "./firstImage";
import { fitZoom, GAP, layoutPages, PADDING, rowAt, type Layout } from "./layout";
import { PageView } from "./PageView";
import { isTextEntry } from "../shortcuts/textEntry";
import { clampZoom, CSS_PER_POINT, wheelZoom } from "./zoom";
import { noteViewerLaidOut } from "../testing/viewerProbe";

const ANCHOR_MS = 400;
const LAST_PAGE_MS = 800;
const WHEEL_TURN_MS = 280;

/** Nothing in the page has the focus (it rests on the body). */
const nothingFocused = () => document.activeElement === null || document.activeElement === document.body;
const dialogOpen = () => document.querySelector('[role="dialog"]') !== null;

/** How far a key scrolls the viewer as the browser would in a focused scroller; null for other keys. */
function keyScroll(key: string, shift: boolean, viewportHeight: number): { left: number; top: number } | null {
  const page = Math.max(40, viewportHeight - 40);
  switch (key) {
    case "PageDown":
      return { left: 0, top: page };
    case "PageUp":
      return { left: 0, top: -page };
    case " ":
      return { left: 0, top: shift ? -page : page };
    case "ArrowDown":
      return { left: 0, top: 40 };
    case "ArrowUp":
      return { left: 0, top: -40 };
    case "ArrowRight":
      return { left: 40, top: 0 };
    case "ArrowLeft":
      return { left: -40, top: 0 };
    default:
      return null;
  }
}

interface Shown {
  zoom: number;
  rotation: number;
  mode: string;
  cover: boolean;
}

/** The active tab's pages: laid out, scrolled, zoomed around a point, drawn as they come on screen. */
export function Viewer({ tabKey }: { tabKey: string }) {
  const tab = useDocumentStore((s) => s.tabs.find((t) => t.key === tabKey));
  if (!tab) return null;
  return <ViewerBody tab={tab} />;
}

function ViewerBody({ tab }: { tab: DocumentTab }) {
  const { t } = useI18n();
  const { setView, goToPage } = useDocumentStore.getState();
  const key = tab.key;
  const { doc, view } = tab;
  const scrollerRef = useRef<HTMLDivElement>(null);
  const [viewport, setViewport] = useState({ width: 0, height: 0 });
  const [scroll, setScroll] = useState({ left: 0, top: 0 });
  const search = useSearch(key);

  useLayoutEffect(() => {
    const el = scrollerRef.current!;
    const measure = () => {
      const { sidebar, panel } = useDocumentStore.getState();
      noteViewerWidth(el.clientWidth, { sidebar, panel });
      setViewport({ width: el.clientWidth, height: el.clientHeight });
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  // Shown again: back to the tab's page.
  useEffect(() => {
    const page = useDocumentStore.getState().tabs.find((x) => x.key === key)?.view.page ?? 0;
    if (page > 0) goToPage(key, page);
  }, [key, goToPage]);

  const sizes = doc.pageSizes;
  const fitted =
    view.fit && viewport.width > 0 && sizes.length > 0
      ? clampZoom(
          fitZoom(
            sizes,
            {
              mode: view.mode,
              cover: view.cover,
              rotation: view.rotation,
              current: view.page,
              viewportWidth: viewport.width,
              viewportHeight: viewport.height,
              padding: PADDING,
              gap: GAP,
            },
            view.fit,
          ),
        )
      : null;
  const zoom = fitted ?? view.zoom;
  useEffect(() => {
    if (fitted !== null && Math.abs(fitted - view.zoom) > 0.0001) setView(key, { zoom: fitted });
  }, [fitted, view.zoom, key, setView]);

  const layout = useMemo(
    () =>
      layoutPages(sizes, {
        mode: view.mode,
        cover: view.cover,
        rotation: view.rotation,
        zoom,
        gap: GAP,
        padding: PADDING,
        viewportWidth: viewport.width,
        current: view.mode === "single" ? view.page : 0,
      }),
    [sizes, view.mode, view.cover, view.rotation, zoom, viewport.width, view.mode === "single" ? view.page : 0],
  );

  // The zoom anchor: recorded against the layout shown before a change of zoom, rotation or page layout.
  const shownRef = useRef<{ shown: Shown; layout: Layout } | null>(null);
  const anchorRef = useRef<ZoomAnchor | null>(null);
  /** Where the last anchor put the scroll offsets. */
  const appliedRef = useRef<{ left: number; top: number } | null>(null);
  /** The anchor was recorded and the layout it is for has not been shown yet. */
  const pendingRef = useRef(false);
  const now = () => performance.now();
  const recordAnchor = useCallback((rx: number | null, ry: number | null) => {
    const el = scrollerRef.current;
    const before = shownRef.current;
    if (!el || !before) return;
    const kept = anchorRef.current;
    const fresh = kept !== null && now() - kept.time <= ANCHOR_MS;
    // A point the pointer gave (rx, ry) and not yet applied wins over the default one the render asks for.
    if (fresh && pendingRef.current && rx === null) return;
    const x = rx ?? (el.scrollLeft <= 0 ? 0 : el.clientWidth / 2);
    const y = ry ?? (el.scrollTop <= 0 ? 0 : el.clientHeight / 2);
    // A burst of zoom steps keeps the first step's anchor, unless the view was scrolled since it was
    // applied or the pointer moved.
    const applied = appliedRef.current;
    const untouched = applied !== null && applied.left === el.scrollLeft && applied.top === el.scrollTop;
    const samePoint = rx === null || (kept !== null && kept.rx === x && kept.ry === y);
    if (fresh && untouched && samePoint) return;
    anchorRef.current = anchorAt(before.layout, { left: el.scrollLeft, top: el.scrollTop }, x, y, now());
    pendingRef.current = anchorRef.current !== null;
  }, []);
  const shown: Shown = { zoom, rotation: view.rotation, mode: view.mode, cover: view.cover };
  const before = shownRef.current?.shown;
  if (
    before &&
    (Math.abs(before.zoom - shown.zoom) > 1e-9 ||
      before.rotation !== shown.rotation ||
      before.mode !== shown.mode ||
      before.cover !== shown.cover)
  ) {
    recordAnchor(null, null);
  }

  const handledNav = useRef(0);
  useLayoutEffect(() => {
    // The anchor moves the view only when the layout changed: scrolling in between is the reader's own.
    const layoutChanged = shownRef.current?.layout !== layout;
    shownRef.current = { shown, layout };
    const el = scrollerRef.current!;
    const anchor = anchorRef.current;
    if (anchor) {
      if (now() - anchor.time > ANCHOR_MS) anchorRef.current = null;
      else if (layoutChanged) {
        pendingRef.current = false;
        const target = scrollForAnchor(layout, anchor);
        if (target) {
          el.scrollLeft = target.left;
          el.scrollTop = target.top;
          appliedRef.current = { left: el.scrollLeft, top: el.scrollTop };
        }
      }
    }
    const nav = tab.nav;
    if (nav && nav.seq > handledNav.current && viewport.height > 0) {
      const box = layout.boxes.find((b) => b.page === nav.page);
      if (box) {
        handledNav.current = nav.seq;
        anchorRef.current = null;
        const offset =
          nav.offsetY !== undefined && view.rotation === 0 ? Math.max(0, nav.offsetY * zoom * CSS_PER_POINT - 24) : 0;
        el.scrollTop = view.mode === "single" ? offset : box.y - 10 + offset;
        if (box.x < el.scrollLeft || box.x + box.w > el.scrollLeft + el.clientWidth) {
          el.scrollLeft = Math.max(0, box.x + box.w / 2 - el.clientWidth / 2);
        }
      }
    }
    setScroll((s) => (s.left === el.scrollLeft && s.top === el.scrollTop ? s : { left: el.scrollLeft, top: el.scrollTop }));
    noteViewerLaidOut(key, tab, viewport.width, viewport.height);
  });

  // Scrolling, at most once per frame: the offsets and the current page.
  const frame = useRef(0);
  const onScroll = () => {
    if (frame.current) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = 0;
      const el = scrollerRef.current;
      if (!el) return;
      setScroll({ left: el.scrollLeft, top: el.scrollTop });
      if (view.mode === "single") return;
      const current = useDocumentStore.getState().tabs.find((x) => x.key === key);
      const layoutNow = shownRef.current?.layout;
      if (!current || !layoutNow || layoutNow.rows.length === 0) return;
      const row = layoutNow.rows[rowAt(layoutNow.rows, el.scrollTop + el.clientHeight * 0.3)];
      if (row.pages[0] !== current.view.page) setView(key, { page: row.pages[0] });
    });
  };
  useEffect(() => () => cancelAnimationFrame(frame.current), []);

  // The last page read, written once it has stayed for a while.
  const written = useRef<number | null>(null);
  useEffect(() => {
    const path = doc.path;
    if (path === null) return;
    const timer = setTimeout(() => {
      if (written.current === view.page) return;
      written.current = view.page;
      void libraryLastPage(path, view.page).catch(() => undefined);
    }, LAST_PAGE_MS);
    return () => clearTimeout(timer);
  }, [view.page, doc.path]);

  // Wheel: zoom with Control or Command; page turns at the ends in single-page mode.
  const lastTurn = useRef(0);
  const stateRef = useRef({ view, pageCount: doc.pageCount });
  stateRef.current = { view, pageCount: doc.pageCount };
  useEffect(() => {
    const el = scrollerRef.current!;
    const onWheel = (event: WheelEvent) => {
      const { view: v, pageCount } = stateRef.current;
      if (event.ctrlKey || event.metaKey) {
        event.preventDefault();
        const rect = el.getBoundingClientRect();
        recordAnchor(event.clientX - rect.left, event.clientY - rect.top);
        setView(key, { zoom: wheelZoom(v.zoom, event.deltaY), fit: null });
        return;
      }
      if (v.mode !== "single") return;
      const atBottom = el.scrollTop + el.clientHeight >= el.scrollHeight - 1;
      const atTop = el.scrollTop <= 0;
      const step = event.deltaY > 0 && atBottom ? 1 : event.deltaY < 0 && atTop ? -1 : 0;
      if (step === 0) return;
      event.preventDefault();
      const time = now();
      if (time - lastTurn.current < WHEEL_TURN_MS) return;
      lastTurn.current = time;
      const target = v.page + step;
      if (target >= 0 && target < pageCount) goToPage(key, target);
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, [key, recordAnchor, setView, goToPage]);

  /** The page a navigation key goes to, or null when the key is left to scrolling. */
  const keyTarget = (event: KeyboardEvent | React.KeyboardEvent): number | null => {
    const el = scrollerRef.current!;
    const single = view.mode === "single";
    const last = doc.pageCount - 1;
    let target: number | null = null;
    if (event.key === "Home" && !event.ctrlKey) target = 0;
    else if (event.key === "End" && !event.ctrlKey) target = last;
    else if (single && (event.key === "PageDown" || event.key === " ")) target = view.page + 1;
    else if (single && event.key === "PageUp") target = view.page - 1;
    else if ((single || layout.width <= el.clientWidth) && event.key === "ArrowRight") target = view.page + 1;
    else if ((single || layout.width <= el.clientWidth) && event.key === "ArrowLeft") target = view.page - 1;
    return target === null ? null : Math.max(0, Math.min(last, target));
  };
  const onKeyDown = (event: React.KeyboardEvent) => {
    if (isTextEntry(event.target)) return;
    const target = keyTarget(event);
    if (target === null) return;
    event.preventDefault();
    goToPage(key, target);
  };
  const keyTargetRef = useRef(keyTarget);
  keyTargetRef.current = keyTarget;

  // Keys work without a click first: a file just opened, or a viewer shown while nothing has the
  // focus, takes the focus; a navigation key pressed while nothing has the focus (the focused
  // control went away) brings it back and acts as it would in the viewer.
  useEffect(() => {
    const el = scrollerRef.current!;
    const fresh = useDocumentStore.getState().justOpened === key;
    if (!dialogOpen() && (fresh || nothingFocused())) el.focus({ preventScroll: true });
    if (!fresh) return;
    // Cleared after the other effects of this change ran (the search panel leaves the focus here).
    const timer = setTimeout(() => {
      if (useDocumentStore.getState().justOpened === key) useDocumentStore.setState({ justOpened: null });
    }, 0);
    return () => clearTimeout(timer);
  }, [key]);
  useEffect(() => {
    const el = scrollerRef.current!;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || !nothingFocused() || dialogOpen() || event.ctrlKey || event.metaKey || event.altKey) return;
      const scrollBy = keyScroll(event.key, event.shiftKey, el.clientHeight);
      const target = keyTargetRef.current(event);
      if (target === null && scrollBy === null) return;
      event.preventDefault();
      el.focus({ preventScroll: true });
      if (target !== null) goToPage(key, target);
      else if (scrollBy) el.scrollBy(scrollBy.left, scrollBy.top);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [key, goToPage]);

  // Mounted: the rows within half a viewport of the screen.
  const band = { top: scroll.top - viewport.height / 2, bottom: scroll.top + viewport.height * 1.5 };
  // Nothing is drawn before the viewport is measured: the fitted zoom needs its width.
  const mounted =
    viewport.width > 0 ? layout.boxes.filter((b) => b.y + b.h >= band.top && b.y <= band.bottom) : [];
  const cssScale = zoom * CSS_PER_POINT;
  const currentHit = search.hits[search.current] ?? null;
  return (
    <div
      ref={scrollerRef}
      className="viewer scroll-thin"
      tabIndex={0}
      onScroll={onScroll}
      onKeyDown={onKeyDown}
      data-zoom={zoom}
    >
      <div className="viewer-content" style={{ width: layout.width, height: layout.height }}>
        {mounted.map((box) => {
          const x0 = Math.max(box.x, scroll.left);
          const y0 = Math.max(box.y, scroll.top);
          const x1 = Math.min(box.x + box.w, scroll.left + viewport.width);
          const y1 = Math.min(box.y + box.h, scroll.top + viewport.height);
          const visible = x1 > x0 && y1 > y0 ? { x: x0 - box.x, y: y0 - box.y, w: x1 - x0, h: y1 - y0 } : null;
          return (
            <PageView
              key={box.page}
              tabKey={key}
              doc={doc.id}
              revision={doc.revision}
              page={box.page}
              size={sizes[box.page]}
              cssScale={cssScale}
              rotation={view.rotation}
              box={box}
              visible={visible}
              hits={search.byPage.get(box.page) ?? []}
              currentHit={currentHit}
              onNavigate={(page) => goToPage(key, page)}
              label={t("viewer.pageLabel", { page: box.page + 1 })}
            />
          );
        })}
      </div>
    </div>
  );
}
