import { Fragment } from "react";
import type { TextSegment } from "../client/types";
import { textWidth100 } from "./pageCaches";

/** The page's text as invisible, selectable spans stretched over the drawn glyphs. */
export function TextLayer({ segments, cssScale }: { segments: TextSegment[]; cssScale: number }) {
  return (
    <div className="pdf-text-layer">
      {segments.map((segment, i) => {
        const fontSize = segment.h * cssScale;
        const natural = (textWidth100(segment.text) * fontSize) / 100;
        const stretch = natural === 0 ? 1 : (segment.w * cssScale) / natural;
        return (
          <Fragment key={i}>
            <span
              style={{
                left: segment.x * cssScale,
                top: segment.y * cssScale,
                fontSize,
                transform: `scaleX(${stretch})`,
              }}
            >
              {segment.text}
            </span>
            {segment.eol && <br />}
          </Fragment>
        );
      })}
    </div>
  );
}
