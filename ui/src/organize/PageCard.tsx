import { memo, useEffect, useRef, useState, type PointerEvent } from "react";
import type { DocumentId } from "../client/types";
import { releaseCanvas } from "../viewer/render";
import { noteCardDrawn } from "../testing/viewerProbe";
import { requestCardImage } from "./cardImage";
import { CARD_WIDTH, type CardBox } from "./cardGrid";
import type { DropSide } from "./organizeMaths";

export interface PageCardProps {
  doc: DocumentId;
  revision: number;
  box: CardBox;
  /** The page of this revision whose image the card shows: its own, or another while a reorder is on its way. */
  source: number;
  pageWidth: number;
  /** The card is inside the visible part of the grid: its image is wanted first. */
  urgent: boolean;
  label: string;
  selected: boolean;
  focused: boolean;
  drop: DropSide | null;
  onPointerDown(page: number, event: PointerEvent<HTMLDivElement>): void;
  onOpen(page: number): void;
}

export const cardElementId = (doc: DocumentId, page: number) => `org-card-${doc}-${page}`;

/** One page card: its image is drawn when it is mounted (the grid mounts only cards near the view). */
export const PageCard = memo(function PageCard({
  doc,
  revision,
  box,
  source,
  pageWidth,
  urgent,
  label,
  selected,
  focused,
  drop,
  onPointerDown,
  onOpen,
}: PageCardProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const urgentRef = useRef(urgent);
  urgentRef.current = urgent;
  const [drawn, setDrawn] = useState<{ revision: number; source: number } | null>(null);
  const { page } = box;

  useEffect(() => {
    const request = requestCardImage(doc, revision, source, pageWidth, urgentRef.current);
    let live = true;
    request.promise.then(
      (bitmap) => {
        const canvas = canvasRef.current;
        if (!live || !canvas) return;
        canvas.width = bitmap.width;
        canvas.height = bitmap.height;
        canvas.getContext("2d")?.drawImage(bitmap, 0, 0);
        setDrawn({ revision, source });
        noteCardDrawn(doc, revision, page);
      },
      () => undefined,
    );
    return () => {
      live = false;
      request.cancel();
    };
  }, [doc, revision, page, source, pageWidth]);
  useEffect(() => {
    const canvas = canvasRef.current;
    return () => releaseCanvas(canvas);
  }, []);

  return (
    <div
      id={cardElementId(doc, page)}
      role="option"
      aria-selected={selected}
      aria-label={label}
      className="organize-card"
      data-org-page={page}
      data-focused={focused || undefined}
      style={{ left: box.x, top: box.y, width: CARD_WIDTH }}
      onPointerDown={(event) => onPointerDown(page, event)}
      onDoubleClick={() => onOpen(page)}
    >
      <div className="pdf-organize-thumb" data-drop={drop ?? undefined} style={{ height: box.imageHeight }}>
        <canvas ref={canvasRef} data-drawn={drawn?.revision} data-shows={drawn?.source} />
      </div>
      <div className="organize-card-number">{page + 1}</div>
    </div>
  );
});
