import { useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import type { ContentObject, Rect } from "../client/types";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { PageLayerRegistry, type PageLayerProps } from "../registries";
import {
  bandRect,
  enclosingPage,
  movedRect,
  pointerToPage,
  rectStyle,
  resizeFromCorner,
  type Corner,
  type Point,
} from "../tools/pageGeometry";
import { useContentObjects } from "./contentObjectCache";
import { transformObject, whiteout } from "./editActions";
import { bandCounts, keepMovedOnPage, keepResizedOnPage, transformTarget } from "./editRules";
import { useEditStore, type EditTool } from "./editStore";
import { TextDraftEditor } from "./TextDraftEditor";

type Drag =
  | { kind: "band"; start: Point; to: Rect }
  | { kind: "move"; index: number; start: Point; from: Rect; to: Rect }
  | { kind: "resize"; index: number; corner: Corner; keepRatio: boolean; from: Rect; to: Rect };

const CURSORS: Record<EditTool, string> = { select: "default", text: "text", whiteout: "crosshair", link: "crosshair" };
const CORNERS: Corner[] = [0, 1, 2, 3];
const NUDGE = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] } as const;

/**
 * Ends an open text box the way a click elsewhere would (its blur commits it);
 * true when one was open. Presses on the layer keep the focus where it is, so
 * the box is blurred here.
 */
function endDraft(): boolean {
  if (useEditStore.getState().draft === null) return false;
  const focused = document.activeElement;
  if (focused instanceof HTMLElement && focused.classList.contains("pdf-edit-draft")) focused.blur();
  return true;
}

/** The edit layer is live on the pages of the active tab while the edit panel is open. */
export function EditLayer(props: PageLayerProps) {
  const live = useDocumentStore((s) => s.panel === "edit" && s.active === props.tabKey);
  return live ? <LiveEditLayer {...props} /> : null;
}

function LiveEditLayer({ tabKey, doc, revision, page, size, cssScale }: PageLayerProps) {
  const { t } = useI18n();
  const rotation = useDocumentStore((s) => s.tabs.find((tab) => tab.key === tabKey)?.view.rotation ?? 0);
  const tool = useEditStore((s) => s.tool);
  const selected = useEditStore((s) => s.selected);
  const draft = useEditStore((s) => s.draft);
  const link = useEditStore((s) => s.link);
  const objects = useContentObjects(doc, revision, page, true);
  const [drag, setDrag] = useState<Drag | null>(null);
  const layerRef = useRef<HTMLDivElement>(null);
  // The object pressed last, for the double-click that opens its text box.
  const pressed = useRef<ContentObject | null>(null);

  const mine = <T extends { tabKey: string; page: number }>(x: T | null) =>
    x !== null && x.tabKey === tabKey && x.page === page ? x : null;
  const myDraft = mine(draft);
  const myLink = mine(link);
  const mySelection = mine(selected);

  const pointAt = (event: { clientX: number; clientY: number }): Point => {
    const pageElement = enclosingPage(layerRef.current);
    return pageElement ? pointerToPage(event, pageElement, rotation, size, cssScale) : { x: 0, y: 0 };
  };
  const capture = (event: PointerEvent) => {
    try {
      layerRef.current?.setPointerCapture(event.pointerId);
    } catch {
      // A pointer that is already gone: the drag ends with its release anyway.
    }
  };

  const onLayerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0 || event.target !== event.currentTarget) return;
    const point = pointAt(event);
    if (endDraft() && tool === "text") return; // no second text box opens while one is open
    if (tool === "text") {
      useEditStore.setState({ draft: { tabKey, page, x: point.x, y: point.y, text: "" }, selected: null });
    } else if (tool === "whiteout" || tool === "link") {
      capture(event);
      setDrag({ kind: "band", start: point, to: { x: point.x, y: point.y, w: 0, h: 0 } });
    } else {
      useEditStore.setState({ selected: null });
    }
  };

  const onObjectDown = (event: PointerEvent, object: ContentObject) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    endDraft();
    pressed.current = object;
    useEditStore.setState({ selected: { tabKey, page, index: object.index, kind: object.kind } });
    capture(event);
    setDrag({ kind: "move", index: object.index, start: pointAt(event), from: object.rect, to: object.rect });
  };

  const onHandleDown = (event: PointerEvent, object: ContentObject, corner: Corner) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    capture(event);
    const keepRatio = object.kind === "text" || event.shiftKey;
    setDrag({ kind: "resize", index: object.index, corner, keepRatio, from: object.rect, to: object.rect });
  };

  const onMove = (event: PointerEvent) => {
    if (!drag) return;
    const point = pointAt(event);
    if (drag.kind === "band") setDrag({ ...drag, to: bandRect(drag.start, point) });
    else if (drag.kind === "move") setDrag({ ...drag, to: keepMovedOnPage(movedRect(drag.from, drag.start, point), size) });
    else {
      const keepRatio = drag.keepRatio || event.shiftKey;
      const to = resizeFromCorner(drag.from, drag.corner, point, keepRatio);
      setDrag({ ...drag, to: keepResizedOnPage(drag.from, drag.corner, to, size, keepRatio) });
    }
  };

  const onUp = () => {
    const ended = drag;
    setDrag(null);
    if (!ended) return;
    if (ended.kind === "band") {
      if (!bandCounts(ended.to)) return;
      if (tool === "whiteout") void whiteout(doc, page, ended.to);
      else if (tool === "link") useEditStore.setState({ link: { tabKey, page, rect: ended.to } });
      return;
    }
    const target = transformTarget(ended.from, ended.to);
    if (target) void transformObject(doc, page, ended.index, target);
  };

  const openTextBox = (object: ContentObject) => {
    if (object.kind !== "text") return;
    useEditStore.setState({
      selected: null,
      draft: {
        tabKey,
        page,
        x: object.rect.x,
        y: object.rect.y,
        text: object.text ?? "",
        index: object.index,
        width: object.rect.w,
        fontSize: object.fontSize ?? undefined,
        color: object.color ?? undefined,
      },
    });
  };

  const onDoubleClick = () => {
    const object = pressed.current;
    if (object && tool === "select" && useEditStore.getState().selected?.index === object.index) openTextBox(object);
  };

  // Keyboard use of a focused box: Enter or Space selects it, Enter on a selected text opens its
  // text box, the arrow keys move the selected object by one point (ten with Shift).
  const onObjectKey = (event: KeyboardEvent, object: ContentObject, isSelected: boolean) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      if (isSelected && event.key === "Enter") openTextBox(object);
      else useEditStore.setState({ selected: { tabKey, page, index: object.index, kind: object.kind } });
    } else if (isSelected && event.key in NUDGE) {
      event.preventDefault();
      const [dx, dy] = NUDGE[event.key as keyof typeof NUDGE];
      const step = event.shiftKey ? 10 : 1;
      const to = keepMovedOnPage({ ...object.rect, x: object.rect.x + dx * step, y: object.rect.y + dy * step }, size);
      const target = transformTarget(object.rect, to);
      if (target) void transformObject(doc, page, object.index, target);
    }
  };

  const band = drag?.kind === "band" ? drag.to : null;
  return (
    <div
      ref={layerRef}
      className="pdf-edit-layer"
      data-edit-tool={tool}
      style={{ cursor: CURSORS[tool] }}
      onPointerDown={onLayerDown}
      onMouseDown={(event) => event.target === event.currentTarget && event.preventDefault()}
      onPointerMove={onMove}
      onPointerUp={onUp}
      onPointerCancel={() => setDrag(null)}
      onDoubleClick={onDoubleClick}
    >
      {tool === "select" &&
        objects?.map((object) => {
          if (myDraft?.index === object.index) return null;
          const isSelected = mySelection?.index === object.index;
          const rect = drag && drag.kind !== "band" && drag.index === object.index ? drag.to : object.rect;
          const label = object.kind === "text" ? object.text || t("edit.textBox") : t("edit.image");
          return (
            <div
              key={object.index}
              className={`pdf-edit-box${isSelected ? " pdf-edit-box-selected" : ""}`}
              data-index={object.index}
              data-kind={object.kind}
              role="button"
              tabIndex={0}
              aria-label={label}
              aria-pressed={isSelected}
              title={label}
              style={{ ...rectStyle(rect, cssScale), cursor: "move" }}
              onPointerDown={(event) => onObjectDown(event, object)}
              onMouseDown={(event) => event.preventDefault()}
              onKeyDown={(event) => onObjectKey(event, object, isSelected)}
            >
              {isSelected &&
                CORNERS.map((corner) => (
                  <span
                    key={corner}
                    className="pdf-edit-handle"
                    data-corner={corner}
                    style={{ cursor: corner % 2 === 0 ? "nwse-resize" : "nesw-resize" }}
                    onPointerDown={(event) => onHandleDown(event, object, corner)}
                  />
                ))}
            </div>
          );
        })}
      {band && <div className={tool === "whiteout" ? "pdf-edit-whiteout" : "pdf-edit-band"} style={rectStyle(band, cssScale)} />}
      {myLink && !band && <div className="pdf-edit-band" data-link-area style={rectStyle(myLink.rect, cssScale)} />}
      {myDraft && <TextDraftEditor key={`${myDraft.x}:${myDraft.y}:${myDraft.index}`} doc={doc} draft={myDraft} cssScale={cssScale} />}
    </div>
  );
}

PageLayerRegistry.register({ id: "edit", order: 50, Layer: EditLayer });
