import { Fragment } from "react";
import type { TextSegment } from "../client/types";
import { textWidth100 } from "./pageCaches";
import { spanPlacement } from "./textPlacement";

/** The page's text as invisible, selectable spans stretched over the drawn glyphs. */
export function TextLayer({ segments, cssScale }: { segments: TextSegment[]; cssScale: number }) {
  return (
    <div className="pdf-text-layer">
      {segments.map((segment, i) => {
        const place = spanPlacement(segment, cssScale, textWidth100(segment.text) / 100);
        return (
          <Fragment key={i}>
            <span style={{ left: place.left, top: place.top, fontSize: place.fontSize, transform: place.transform }}>
              {segment.text}
            </span>
            {segment.eol && <br />}
          </Fragment>
        );
      })}
    </div>
  );
}
