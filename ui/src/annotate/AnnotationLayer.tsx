// The "annotations" page layer: the pointer gestures that create, select,
// move and resize annotations, text markup from the browser selection, the
// free-text box and the signing panel's placing. It keeps no annotation data
// of its own: it reads the store and changes the document only through
// `addAnnotation` and `updateAnnotation`.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { openDialog } from "../client/shellOps";
import type { AnnotationInfo, Rect, TextSegment } from "../client/types";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { PageLayerRegistry, type PageLayerProps } from "../registries";
import { placeSpec, signatureRect } from "../sign/signPlacing";
import {
  bandRect,
  clampToPage,
  movedRect,
  pointerToPage,
  rectStyle,
  rectTravel,
  resizeFromCorner,
  snapAngle,
  type Corner,
  type Point,
} from "../tools/pageGeometry";
import { selectionCharRanges } from "../tools/selectionRanges";
import { pageSegments } from "../viewer/pageCaches";
import { isMarkupTool, toolStyle, type Tool } from "./annotateStyles";
import { addAnnotation, selectedOn, updateAnnotation, useAnnotateStore, useAnnotations } from "./annotateStore";
import { FreeTextEditor } from "./FreeTextEditor";
import {
  bandResult,
  imageSpec,
  inkSpec,
  lineSpec,
  markupSpec,
  noteSpec,
  resizeKeepsRatio,
  shapeSpec,
  stampSpec,
  strokeTakes,
} from "./gestures";

type Drag =
  | { type: "stroke"; points: Point[] }
  | { type: "line"; start: Point; end: Point }
  | { type: "band"; start: Point; to: Rect }
  | { type: "move"; id: string; start: Point; from: Rect; to: Rect }
  | { type: "resize"; id: string; kind: string; corner: Corner; from: Rect; to: Rect };

type Mode = Tool | "place";

const CROSSHAIR_MODES = new Set<Mode>(["place", "note", "ink", "square", "circle", "line", "arrow", "freetext", "stamp", "image"]);

/** The layer's mode: the tool, or while the signing panel is open "place" or "select". */
export function layerMode(panel: string | null, tool: Tool, placing: boolean): Mode {
  if (panel === "sign") return placing ? "place" : "select";
  return tool;
}

export function AnnotationLayer(props: PageLayerProps) {
  const live = useDocumentStore(
    (s) => s.active === props.tabKey && (s.panel === "annotate" || s.panel === "sign"),
  );
  return live ? <LiveAnnotationLayer {...props} /> : null;
}

function LiveAnnotationLayer({ tabKey, doc, revision, page, size, cssScale }: PageLayerProps) {
  const { t, intl } = useI18n();
  const panel = useDocumentStore((s) => s.panel);
  const rotation = useDocumentStore((s) => s.tabs.find((tab) => tab.key === tabKey)?.view.rotation ?? 0);
  const tool = useAnnotateStore((s) => s.tool);
  const styles = useAnnotateStore((s) => s.styles);
  const selected = useAnnotateStore((s) => selectedOn(s, tabKey));
  const draft = useAnnotateStore((s) => (s.draft?.tabKey === tabKey && s.draft.page === page ? s.draft : null));
  const placing = useAnnotateStore((s) => s.placing);
  const mode = layerMode(panel, tool, placing !== null);
  const annotations = useAnnotations(doc, revision, true).filter((a) => a.page === page && !a.hidden);

  const ref = useRef<HTMLDivElement>(null);
  const [drag, setDrag] = useState<Drag | null>(null);
  const dragRef = useRef<Drag | null>(null);
  const [hover, setHover] = useState<Point | null>(null);
  const update = (next: Drag | null) => {
    dragRef.current = next;
    setDrag(next);
  };

  const toPage = (event: { clientX: number; clientY: number }): Point | null => {
    const pageElement = ref.current?.closest("[data-page]");
    return pageElement ? pointerToPage(event, pageElement, rotation, size, cssScale) : null;
  };

  useTextMarkup(mode, tabKey, doc, revision, page, ref);

  const capture = (event: ReactPointerEvent) => {
    try {
      ref.current?.setPointerCapture(event.pointerId);
    } catch {
      // A pointer that is already gone is not captured; the gesture still ends on release.
    }
  };

  const onLayerDown = async (event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.button !== 0 || event.target !== event.currentTarget) return;
    const p = toPage(event);
    if (!p) return;
    const state = useAnnotateStore.getState();
    const style = toolStyle(state.styles, mode === "place" ? "select" : mode);
    switch (mode) {
      case "place": {
        const item = state.placing;
        if (!item) return;
        useAnnotateStore.setState({ placing: null });
        setHover(null);
        await addAnnotation(tabKey, page, placeSpec(item, p, size, new Date(), intl));
        return;
      }
      case "select":
        useAnnotateStore.setState({ selected: null });
        return;
      case "note": {
        const id = await addAnnotation(tabKey, page, noteSpec(p, size, style));
        if (id !== null) useAnnotateStore.setState({ focusContents: Date.now() });
        return;
      }
      case "stamp":
        await addAnnotation(tabKey, page, stampSpec(p, state.stamp, size, style));
        return;
      case "image": {
        const [path] = await openDialog({ filters: [{ name: t("annotate.imageFiles"), extensions: ["png", "jpg", "jpeg"] }] });
        if (path) await addAnnotation(tabKey, page, imageSpec(p, path));
        return;
      }
      case "ink":
        capture(event);
        update({ type: "stroke", points: [p] });
        return;
      case "line":
      case "arrow":
        capture(event);
        update({ type: "line", start: p, end: p });
        return;
      case "square":
      case "circle":
      case "freetext":
        capture(event);
        update({ type: "band", start: p, to: { x: p.x, y: p.y, w: 0, h: 0 } });
        return;
      default:
        return;
    }
  };

  const onBoxDown = (event: ReactPointerEvent, info: AnnotationInfo) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    useAnnotateStore.setState({ selected: { tabKey, id: info.id } });
    const p = toPage(event);
    if (!info.editable || !p) return;
    capture(event);
    update({ type: "move", id: info.id, start: p, from: info.rect, to: info.rect });
  };

  const onHandleDown = (event: ReactPointerEvent, info: AnnotationInfo, corner: Corner) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    capture(event);
    update({ type: "resize", id: info.id, kind: info.kind, corner, from: info.rect, to: info.rect });
  };

  const onMove = (event: ReactPointerEvent) => {
    const p = toPage(event);
    if (!p) return;
    if (mode === "place") setHover(p);
    const current = dragRef.current;
    if (!current) return;
    switch (current.type) {
      case "stroke": {
        const last = current.points[current.points.length - 1];
        if (strokeTakes(last, p, cssScale)) update({ ...current, points: [...current.points, p] });
        return;
      }
      case "line":
        update({ ...current, end: snapAngle(current.start, p, event.shiftKey) });
        return;
      case "band":
        update({ ...current, to: bandRect(current.start, p) });
        return;
      case "move":
        update({ ...current, to: clampToPage(movedRect(current.from, current.start, p), size) });
        return;
      case "resize":
        update({
          ...current,
          to: resizeFromCorner(current.from, current.corner, p, resizeKeepsRatio(current.kind, event.shiftKey), 4),
        });
        return;
    }
  };

  const onUp = async () => {
    const current = dragRef.current;
    if (!current) return;
    update(null);
    const style = toolStyle(useAnnotateStore.getState().styles, mode === "place" ? "select" : mode);
    switch (current.type) {
      case "move":
      case "resize":
        if (rectTravel(current.from, current.to) > 0.5) await updateAnnotation(tabKey, current.id, { rect: current.to });
        return;
      case "stroke":
        await addAnnotation(tabKey, page, inkSpec(current.points, style), false);
        return;
      case "line": {
        if (mode !== "line" && mode !== "arrow") return;
        const spec = lineSpec(mode, current.start, current.end, style);
        if (spec) await addAnnotation(tabKey, page, spec);
        return;
      }
      case "band": {
        if (mode !== "square" && mode !== "circle" && mode !== "freetext") return;
        const rect = bandResult(mode, current.start, current.to, style.fontSize, size);
        if (mode === "freetext") {
          useAnnotateStore.setState({ draft: { tabKey, page, rect, text: "" }, selected: null });
          return;
        }
        await addAnnotation(tabKey, page, shapeSpec(mode, rect, style));
        return;
      }
    }
  };

  const onBoxDoubleClick = (info: AnnotationInfo) => {
    if (!info.editable) return;
    if (info.kind === "freetext") {
      useAnnotateStore.setState({
        selected: null,
        draft: {
          tabKey,
          page,
          rect: info.rect,
          text: info.contents ?? "",
          id: info.id,
          fontSize: info.fontSize ?? undefined,
          color: info.color ?? undefined,
        },
      });
    } else {
      useAnnotateStore.setState({ focusContents: Date.now() });
    }
  };

  const style = toolStyle(styles, mode === "place" ? "select" : mode);
  const markup = isMarkupTool(mode);
  const moving = drag && (drag.type === "move" || drag.type === "resize") ? drag : null;
  return (
    <div
      ref={ref}
      className="pdf-annot-layer"
      data-annot-layer={page}
      data-mode={mode}
      style={{ pointerEvents: markup ? "none" : undefined, cursor: CROSSHAIR_MODES.has(mode) ? "crosshair" : undefined }}
      onPointerDown={(event) => void onLayerDown(event)}
      onPointerMove={onMove}
      onPointerUp={() => void onUp()}
      onPointerCancel={() => update(null)}
      onPointerLeave={() => setHover(null)}
    >
      {mode === "select" &&
        annotations.map((info) => {
          const label = info.contents?.trim() ? info.contents : t(`annotate.kind.${info.kind}`);
          const isSelected = info.id === selected;
          const rect = moving && moving.id === info.id ? moving.to : info.rect;
          return (
            <div
              key={info.id}
              className={`pdf-annot-box${isSelected ? " pdf-annot-box-selected" : ""}`}
              data-annot-id={info.id}
              aria-label={label}
              title={label}
              style={{ ...rectStyle(rect, cssScale), cursor: info.editable ? "move" : "pointer" }}
              onPointerDown={(event) => onBoxDown(event, info)}
              onDoubleClick={() => onBoxDoubleClick(info)}
            >
              {isSelected &&
                info.editable &&
                !moving &&
                ([0, 1, 2, 3] as Corner[]).map((corner) => (
                  <span
                    key={corner}
                    className="pdf-annot-handle"
                    data-corner={corner}
                    onPointerDown={(event) => onHandleDown(event, info, corner)}
                  />
                ))}
            </div>
          );
        })}
      {drag && <DragFeedback drag={drag} mode={mode} color={style.color} width={style.width} cssScale={cssScale} size={size} />}
      {mode === "place" && hover && placing && placing.kind !== "date" && (
        <img
          className="pdf-annot-preview"
          alt=""
          src={placing.signature.dataUrl}
          style={rectStyle(signatureRect(placing.kind, placing.signature, hover), cssScale)}
        />
      )}
      {draft && (
        <FreeTextEditor
          key={`${draft.id ?? "new"}:${draft.rect.x}:${draft.rect.y}`}
          draft={draft}
          size={size}
          cssScale={cssScale}
        />
      )}
    </div>
  );
}

function DragFeedback(props: { drag: Drag; mode: Mode; color: string; width: number; cssScale: number; size: [number, number] }) {
  const { drag, mode, color, width, cssScale, size } = props;
  const stroke = Math.max(1, width * cssScale);
  if (drag.type === "band") {
    const freetext = mode === "freetext";
    return (
      <div
        className="pdf-annot-band"
        style={{
          ...rectStyle(drag.to, cssScale),
          border: `${freetext ? 1 : stroke}px ${freetext ? "dashed" : "solid"} ${color}`,
          borderRadius: mode === "circle" ? "50%" : undefined,
        }}
      />
    );
  }
  if (drag.type === "stroke" || drag.type === "line") {
    const points = drag.type === "stroke" ? drag.points : [drag.start, drag.end];
    return (
      <svg className="pdf-annot-path" width={size[0] * cssScale} height={size[1] * cssScale} aria-hidden="true">
        <polyline
          points={points.map((p) => `${p.x * cssScale},${p.y * cssScale}`).join(" ")}
          fill="none"
          stroke={color}
          strokeWidth={stroke}
          strokeLinecap="round"
          strokeLinejoin="round"
        />
      </svg>
    );
  }
  return null;
}

/**
 * Text markup: while a markup tool is chosen, a mouse release anywhere in the window marks the part
 * of the browser selection that lies in this page's text layer, one annotation per page.
 */
function useTextMarkup(
  mode: Mode,
  tabKey: string,
  doc: number,
  revision: number,
  page: number,
  layer: React.RefObject<HTMLDivElement | null>,
) {
  const segments = useRef<TextSegment[] | null>(null);
  const markup = isMarkupTool(mode);
  useEffect(() => {
    if (!markup) return;
    let live = true;
    segments.current = null;
    pageSegments(doc, revision, page).then(
      (s) => {
        if (live) segments.current = s;
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [markup, doc, revision, page]);

  useEffect(() => {
    if (!isMarkupTool(mode)) return;
    const kind = mode;
    const onRelease = () => {
      const selection = window.getSelection();
      const textLayer = layer.current?.parentElement?.querySelector(".pdf-text-layer");
      if (!selection || selection.isCollapsed || selection.rangeCount === 0 || !textLayer || !segments.current) return;
      if (!selection.containsNode(textLayer, true)) return;
      const ranges = selectionCharRanges(selection, textLayer, segments.current);
      if (ranges.length === 0) return;
      setTimeout(() => window.getSelection()?.removeAllRanges(), 0);
      const style = toolStyle(useAnnotateStore.getState().styles, kind);
      void addAnnotation(tabKey, page, markupSpec(kind, ranges, style), false);
    };
    window.addEventListener("mouseup", onRelease);
    return () => window.removeEventListener("mouseup", onRelease);
  }, [mode, tabKey, page, layer]);
}

PageLayerRegistry.register({ id: "annotations", order: 40, Layer: AnnotationLayer });
