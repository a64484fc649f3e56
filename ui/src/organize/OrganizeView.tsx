// The page organiser: a full view that replaces a tab's viewer with a grid of
// page cards to select, drag into a new order, rotate, delete, duplicate,
// insert, extract, split, merge, crop and resize.
import {
  Copy,
  Crop,
  FileInput,
  FileOutput,
  FilePlus,
  LayoutGrid,
  Merge,
  RotateCcw,
  RotateCw,
  Scaling,
  Scissors,
  Trash2,
  X,
} from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import {
  pdfPagesDelete,
  pdfPagesDuplicate,
  pdfPagesExtract,
  pdfPagesInsertFiles,
  pdfPagesReorder,
  pdfPagesRotate,
} from "../client/commands";
import { isMac } from "../client/shellEnvironment";
import { openDialog, saveDialog } from "../client/shellOps";
import { IconButton } from "../controls";
import { showToast, useDocumentStore, withPdfExtension, type DocumentTab } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { FullViewRegistry, ToolbarActionRegistry, useViewStore } from "../registries";
import { isTextEntry } from "../shortcuts/textEntry";
import { runEditCommand, showEditError } from "../tools/errorTexts";
import { baseName } from "../util/paths";
import { carryCardImages } from "./cardImage";
import { cardAt, cardsNear, edgeScrollStep, GRID_MARGIN, layoutCards } from "./cardGrid";
import { BlankPageDialog, CropDialog, MergeDialog, PageSizeDialog, SplitDialog } from "./OrganizeDialogs";
import {
  dropIndex,
  dropOrder,
  extractName,
  insertPosition,
  keepBelow,
  movedFarEnough,
  newPositions,
  pickPages,
  stepIndex,
  targetPages,
  type DropTarget,
  type PagePick,
} from "./organizeMaths";
import { cardElementId, PageCard } from "./PageCard";

type Busy = "rotl" | "rotr" | "delete" | "dup" | "insert" | "extract" | "reorder";
type DialogId = "split" | "merge" | "crop" | "resize" | "blank";

interface Press {
  page: number;
  x: number;
  y: number;
  moving: number[];
  dragging: boolean;
  /** A plain press on a selected card selects it alone only when the click ends without a drag. */
  pickOnClick: boolean;
}

export function OrganizeView({ tabKey }: { tabKey: string }) {
  const tab = useDocumentStore((s) => s.tabs.find((x) => x.key === tabKey) ?? null);
  if (!tab) return null;
  return <Organizer key={tab.doc.id} tab={tab} />;
}

function Organizer({ tab }: { tab: DocumentTab }) {
  const { t } = useI18n();
  const doc = tab.doc;
  const pageCount = doc.pageCount;
  const [pick, setPick] = useState<PagePick>({ selection: [], anchor: null });
  const [cursor, setCursor] = useState(0);
  const [drop, setDrop] = useState<DropTarget | null>(null);
  const [dragging, setDragging] = useState(false);
  const [busy, setBusy] = useState<Busy | null>(null);
  const [dialog, setDialog] = useState<DialogId | null>(null);
  // While a reorder is on its way the grid already shows the new order (see `reorder`).
  const [pending, setPending] = useState<{ order: number[]; revision: number } | null>(null);
  const shownOrder = pending && pending.revision === doc.revision ? pending.order : null;
  const paneRef = useRef<HTMLDivElement>(null);
  const blockRef = useRef<HTMLDivElement>(null);
  const pressRef = useRef<Press | null>(null);
  const swallowClick = useRef(false);
  const [pane, setPane] = useState({ width: 0, height: 0, top: 0 });

  const pickRef = useRef(pick);
  pickRef.current = pick;
  const selection = useMemo(() => keepBelow(pick.selection, pageCount), [pick.selection, pageCount]);
  const selected = useMemo(() => new Set(selection), [selection]);
  const shownSizes = useMemo(
    () => (shownOrder ? shownOrder.map((old) => doc.pageSizes[old]) : doc.pageSizes),
    [shownOrder, doc.pageSizes],
  );
  const layout = useMemo(() => layoutCards(shownSizes, pane.width), [shownSizes, pane.width]);
  const near = pane.width === 0 ? [] : cardsNear(layout, pane.top - GRID_MARGIN, pane.height);
  const targets = targetPages(selection, Math.min(tab.view.page, Math.max(0, pageCount - 1)));
  const at = insertPosition(selection, pageCount);

  useEffect(() => {
    if (pick.selection.some((p) => p >= pageCount)) setPick((p) => ({ ...p, selection: keepBelow(p.selection, pageCount) }));
    if (cursor >= pageCount) setCursor(Math.max(0, pageCount - 1));
  }, [pageCount, pick.selection, cursor]);

  useLayoutEffect(() => {
    const el = paneRef.current;
    if (!el) return;
    const measure = () => setPane({ width: el.clientWidth, height: el.clientHeight, top: el.scrollTop });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    let frame = 0;
    const onScroll = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        measure();
      });
    };
    el.addEventListener("scroll", onScroll);
    return () => {
      observer.disconnect();
      el.removeEventListener("scroll", onScroll);
      cancelAnimationFrame(frame);
    };
  }, []);

  const closeView = useCallback(() => useViewStore.getState().close(tab.key), [tab.key]);
  const openPage = useCallback(
    (page: number) => {
      closeView();
      useDocumentStore.getState().goToPage(tab.key, page);
    },
    [closeView, tab.key],
  );

  const select = (pages: number[]) => setPick({ selection: pages, anchor: pages.length > 0 ? pages[0] : null });

  const busyRef = useRef<Busy | null>(null);
  async function act(kind: Busy, work: () => Promise<unknown>) {
    busyRef.current = kind;
    setBusy(kind);
    try {
      await work();
    } finally {
      busyRef.current = null;
      setBusy(null);
    }
  }

  // A reorder shows its new order at once: card i draws the image of old page
  // order[i] until the back end's answer brings the new revision (whose
  // images are carried over); a failure puts the old order and selection back.
  const reorder = (moving: number[], index: number) => {
    if (busyRef.current !== null) return;
    const order = dropOrder(pageCount, moving, index);
    if (!order) return;
    const id = doc.id;
    const from = doc.revision;
    const before = pickRef.current;
    const positions = newPositions(order, moving);
    busyRef.current = "reorder";
    setPending({ order, revision: from });
    setPick({ selection: positions, anchor: positions[0] ?? null });
    setCursor(positions[0] ?? 0);
    void act("reorder", async () => {
      const state = await runEditCommand(async () => {
        const next = await pdfPagesReorder(id, order);
        carryCardImages(id, from, next.revision, order);
        return next;
      });
      setPending(null);
      if (!state) setPick(before);
    });
  };

  // --- pointer: selection and drag to reorder ---------------------------------
  const targetAt = (clientX: number, clientY: number): DropTarget | null | undefined => {
    const paneEl = paneRef.current;
    const block = blockRef.current;
    if (!paneEl || !block) return null;
    const rect = paneEl.getBoundingClientRect();
    if (clientX < rect.left || clientX >= rect.right || clientY < rect.top || clientY >= rect.bottom) return null;
    const origin = block.getBoundingClientRect();
    // Over a gap between cards the marker stays where it was.
    return cardAt(layout, clientX - origin.left, clientY - origin.top) ?? undefined;
  };
  const layoutRef = useRef(targetAt);
  layoutRef.current = targetAt;
  const reorderRef = useRef(reorder);
  reorderRef.current = reorder;

  const endPress = useRef<() => void>(() => undefined);
  const onCardPointerDown = useCallback(
    (page: number, event: PointerEvent<HTMLDivElement>) => {
      if (event.button !== 0) return;
      endPress.current();
      swallowClick.current = false;
      const toggle = isMac() ? event.metaKey : event.ctrlKey;
      const modifiers = { shift: event.shiftKey, toggle };
      const current = pickRef.current;
      const wasSelected = current.selection.includes(page);
      let moving = current.selection;
      let pickOnClick = false;
      if (modifiers.shift || modifiers.toggle || !wasSelected) {
        const next = pickPages(current, page, modifiers);
        moving = next.selection.includes(page) ? next.selection : [page];
        pickRef.current = next;
        setPick(next);
      } else {
        pickOnClick = true;
      }
      setCursor(page);
      pressRef.current = { page, x: event.clientX, y: event.clientY, moving, dragging: false, pickOnClick };
      paneRef.current?.focus({ preventScroll: true });
      event.preventDefault();

      const onMove = (e: globalThis.PointerEvent) => {
        const press = pressRef.current;
        if (!press) return;
        if (!press.dragging) {
          if (!movedFarEnough(e.clientX - press.x, e.clientY - press.y)) return;
          press.dragging = true;
          setDragging(true);
        }
        pointer = { x: e.clientX, y: e.clientY };
        aim();
        const box = paneRef.current?.getBoundingClientRect();
        if (box && edgeScrollStep(e.clientY, box.top, box.bottom) !== 0 && !scrolling) {
          scrolling = requestAnimationFrame(scrollStep);
        }
      };
      // The marker follows the pointer; near the pane's top or bottom edge the grid scrolls under it.
      let pointer = { x: event.clientX, y: event.clientY };
      let scrolling = 0;
      const aim = () => {
        const target = layoutRef.current(pointer.x, pointer.y);
        if (target !== undefined) setDrop((d) => (d?.page === target?.page && d?.side === target?.side ? d : target));
      };
      const scrollStep = () => {
        scrolling = 0;
        const el = paneRef.current;
        if (!el || !pressRef.current?.dragging) return;
        const box = el.getBoundingClientRect();
        const step = edgeScrollStep(pointer.y, box.top, box.bottom);
        if (step === 0) return;
        const before = el.scrollTop;
        el.scrollTop = before + step;
        if (el.scrollTop === before) return;
        aim();
        scrolling = requestAnimationFrame(scrollStep);
      };
      const onUp = (e: globalThis.PointerEvent) => {
        const press = pressRef.current;
        finish();
        if (!press) return;
        if (!press.dragging) {
          if (press.pickOnClick) setPick((current) => pickPages(current, press.page, { shift: false, toggle: false }));
          return;
        }
        swallowClick.current = true;
        const target = layoutRef.current(e.clientX, e.clientY);
        const last = target === undefined ? dropRef.current : target;
        if (last) reorderRef.current(press.moving, dropIndex(last));
      };
      const onKey = (e: globalThis.KeyboardEvent) => {
        if (e.key !== "Escape") return;
        e.preventDefault();
        e.stopPropagation();
        if (pressRef.current?.dragging) swallowClick.current = true;
        finish();
      };
      const onCancel = () => finish();
      const finish = () => {
        pressRef.current = null;
        cancelAnimationFrame(scrolling);
        scrolling = 0;
        setDragging(false);
        setDrop(null);
        window.removeEventListener("pointermove", onMove, true);
        window.removeEventListener("pointerup", onUp, true);
        window.removeEventListener("pointercancel", onCancel, true);
        window.removeEventListener("keydown", onKey, true);
      };
      endPress.current = finish;
      window.addEventListener("pointermove", onMove, true);
      window.addEventListener("pointerup", onUp, true);
      window.addEventListener("pointercancel", onCancel, true);
      window.addEventListener("keydown", onKey, true);
    },
    [],
  );
  const dropRef = useRef(drop);
  dropRef.current = drop;
  useEffect(() => () => endPress.current(), []);

  // --- keys -----------------------------------------------------------------------
  const scrollToCard = (page: number) => {
    const card = layout.cards[page];
    const el = paneRef.current;
    if (!card || !el) return;
    const top = card.y + GRID_MARGIN;
    const bottom = top + card.imageHeight + 40;
    if (top < el.scrollTop) el.scrollTop = top - 8;
    else if (bottom > el.scrollTop + el.clientHeight) el.scrollTop = bottom - el.clientHeight + 8;
  };

  // Delete, select all and Escape work anywhere in the view; the moves of the
  // focus and of pages only on the grid itself.
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (isTextEntry(event.target) || pageCount === 0 || dialog !== null) return;
    const onGrid = event.target === paneRef.current;
    const mod = isMac() ? event.metaKey : event.ctrlKey;
    const key = event.key;
    const handled = () => {
      event.preventDefault();
      event.stopPropagation();
    };
    if ((key === "Delete" || key === "Backspace") && selection.length > 0) {
      handled();
      void deletePages();
      return;
    }
    if (mod && key.toLowerCase() === "a" && !event.shiftKey && !event.altKey) {
      handled();
      setPick((p) => ({ selection: Array.from({ length: pageCount }, (_, i) => i), anchor: p.anchor }));
      return;
    }
    if (key === "Escape" && selection.length > 0) {
      handled();
      setPick((p) => ({ ...p, selection: [] }));
      return;
    }
    if (!onGrid) return;
    if (event.altKey && (key === "ArrowLeft" || key === "ArrowRight")) {
      // The keyboard's drag: the selection moves one place.
      handled();
      const index = stepIndex(selection, key === "ArrowLeft" ? -1 : 1, pageCount);
      if (index !== null) reorder(selection, index);
      return;
    }
    if (key === "Enter") {
      handled();
      openPage(cursor);
      return;
    }
    if (key === " ") {
      handled();
      setPick((current) => pickPages(current, cursor, { shift: event.shiftKey, toggle: mod }));
      return;
    }
    const steps: Record<string, number> = {
      ArrowLeft: -1,
      ArrowRight: 1,
      ArrowUp: -layout.columns,
      ArrowDown: layout.columns,
      Home: -pageCount,
      End: pageCount,
      PageUp: -layout.columns * 3,
      PageDown: layout.columns * 3,
    };
    if (!(key in steps)) return;
    handled();
    const next = Math.min(pageCount - 1, Math.max(0, cursor + steps[key]));
    setCursor(next);
    scrollToCard(next);
    // Ctrl moves the focus alone; Shift extends from the anchor; a plain move selects the card.
    if (!mod) setPick((current) => pickPages(current, next, { shift: event.shiftKey, toggle: false }));
  };

  // --- toolbar actions -----------------------------------------------------------
  const rotate = (degrees: number) =>
    act(degrees < 0 ? "rotl" : "rotr", () => runEditCommand(() => pdfPagesRotate(doc.id, targets, degrees)));
  async function deletePages() {
    if (selection.length === 0 || busy !== null) return;
    await act("delete", async () => {
      if (await runEditCommand(() => pdfPagesDelete(doc.id, selection))) setPick((p) => ({ ...p, selection: [] }));
    });
  }
  const duplicate = () => act("dup", () => runEditCommand(() => pdfPagesDuplicate(doc.id, targets)));
  const insertFiles = async () => {
    const paths = await openDialog({
      multiple: true,
      filters: [{ name: "PDF, PNG, JPG", extensions: ["pdf", "png", "jpg", "jpeg"] }],
    });
    if (paths.length === 0) return;
    const position = at;
    await act("insert", async () => {
      try {
        const answer = await pdfPagesInsertFiles(doc.id, position, paths);
        useDocumentStore.getState().applyState(answer.state);
        select(Array.from({ length: answer.inserted }, (_, i) => position + i));
      } catch (error) {
        showEditError(error);
      }
    });
  };
  const extract = async () => {
    const pages = targets;
    const chosen = await saveDialog({ defaultPath: extractName(doc.name), filters: [{ name: "PDF", extensions: ["pdf"] }] });
    if (chosen === null) return;
    const path = withPdfExtension(chosen);
    await act("extract", async () => {
      try {
        await pdfPagesExtract(doc.id, pages, path);
        showToast("organize.extracted", { name: baseName(path) });
      } catch (error) {
        showEditError(error);
      }
    });
  };

  const onPanePointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.target === paneRef.current && event.button === 0) setPick((p) => ({ ...p, selection: [] }));
  };

  const pageLabel = (page: number) => t("viewer.pageLabel", { page: page + 1 });
  return (
    <div className="organize-view" data-organize-view onKeyDown={onKeyDown}>
      <div role="toolbar" aria-label={t("organize.title")} className="organize-toolbar">
        <IconButton icon={RotateCcw} label={t("organize.rotateLeft")} busy={busy === "rotl"} onClick={() => void rotate(-90)} />
        <IconButton icon={RotateCw} label={t("organize.rotateRight")} busy={busy === "rotr"} onClick={() => void rotate(90)} />
        <IconButton
          icon={Trash2}
          label={t("organize.delete")}
          busy={busy === "delete"}
          disabled={selection.length === 0}
          onClick={() => void deletePages()}
        />
        <IconButton icon={Copy} label={t("organize.duplicate")} busy={busy === "dup"} onClick={() => void duplicate()} />
        <span className="toolbar-sep" />
        <IconButton icon={FilePlus} label={t("organize.insertBlank")} onClick={() => setDialog("blank")} />
        <IconButton icon={FileInput} label={t("organize.insertFile")} busy={busy === "insert"} onClick={() => void insertFiles()} />
        <IconButton icon={FileOutput} label={t("organize.extract")} busy={busy === "extract"} onClick={() => void extract()} />
        <span className="toolbar-sep" />
        <IconButton icon={Scissors} label={t("organize.split")} onClick={() => setDialog("split")} />
        <IconButton icon={Merge} label={t("organize.merge")} onClick={() => setDialog("merge")} />
        <span className="toolbar-sep" />
        <IconButton icon={Crop} label={t("organize.crop")} onClick={() => setDialog("crop")} />
        <IconButton icon={Scaling} label={t("organize.resize")} onClick={() => setDialog("resize")} />
        <span className="toolbar-spacer" />
        {selection.length > 0 && (
          <span className="organize-selected" aria-live="polite">
            {t("organize.selected", { count: selection.length })}
          </span>
        )}
        <IconButton icon={X} label={t("common.close")} onClick={closeView} />
      </div>
      <div
        ref={paneRef}
        className="organize-pane scroll-thin"
        role="listbox"
        aria-label={t("organize.title")}
        aria-multiselectable="true"
        aria-activedescendant={pageCount > 0 ? cardElementId(doc.id, cursor) : undefined}
        aria-busy={busy === "reorder"}
        tabIndex={0}
        data-dragging={dragging || undefined}
        onPointerDown={onPanePointerDown}
        onClickCapture={(event) => {
          if (!swallowClick.current) return;
          swallowClick.current = false;
          event.stopPropagation();
          event.preventDefault();
        }}
      >
        <div ref={blockRef} className="organize-block" style={{ width: layout.width, height: layout.height }}>
          {near.map((box) => (
            <PageCard
              key={box.page}
              doc={doc.id}
              revision={doc.revision}
              box={box}
              source={shownOrder ? shownOrder[box.page] : box.page}
              pageWidth={shownSizes[box.page][0]}
              urgent={box.y + box.imageHeight + GRID_MARGIN > pane.top && box.y + GRID_MARGIN < pane.top + pane.height}
              label={pageLabel(box.page)}
              selected={selected.has(box.page)}
              focused={box.page === cursor}
              drop={drop?.page === box.page ? drop.side : null}
              onPointerDown={onCardPointerDown}
              onOpen={openPage}
            />
          ))}
        </div>
      </div>
      {dialog === "split" && <SplitDialog tab={tab} targets={targets} onClose={() => setDialog(null)} />}
      {dialog === "merge" && <MergeDialog tab={tab} targets={targets} onClose={() => setDialog(null)} />}
      {dialog === "crop" && <CropDialog tab={tab} targets={targets} onClose={() => setDialog(null)} />}
      {dialog === "resize" && <PageSizeDialog tab={tab} targets={targets} onClose={() => setDialog(null)} />}
      {dialog === "blank" && (
        <BlankPageDialog tab={tab} targets={targets} at={at} onClose={() => setDialog(null)} onInserted={(page) => select([page])} />
      )}
    </div>
  );
}

FullViewRegistry.register({ id: "organize", order: 10, labelKey: "organize.title", icon: LayoutGrid, View: OrganizeView });
ToolbarActionRegistry.register({
  id: "organize",
  order: 20,
  labelKey: "organize.title",
  icon: LayoutGrid,
  run: ({ tabKey }) => useViewStore.getState().toggle(tabKey, "organize"),
});
