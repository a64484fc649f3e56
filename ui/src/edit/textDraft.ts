// The in-place text box: its size while the user types, and what committing
// it sends.
import type { NewText } from "../client/types";
import type { FontFamily } from "../controls/fontChoices";
import type { TextDraft } from "./editStore";

/** Code points from the CJK radicals on count as two columns. */
const WIDE_FROM = 11904;
export const LINE_HEIGHT = 1.25;

/** The box's width in character columns: per line 2 plus 1 per character (2 for wide ones); the widest line, at least 8. */
export function draftColumns(text: string): number {
  let widest = 8;
  for (const line of text.split("\n")) {
    let columns = 2;
    for (const char of line) columns += (char.codePointAt(0) ?? 0) >= WIDE_FROM ? 2 : 1;
    widest = Math.max(widest, columns);
  }
  return widest;
}

export interface DraftBox {
  left: number;
  top: number;
  /** In `ch` of the box's own font. */
  columns: number;
  minWidth: number;
  height: number;
  fontSize: number;
}

/**
 * Where the box sits inside a page layer drawn at `cssScale`, for the text it
 * holds now; `fontSize` is the text's size in points.
 */
export function draftBox(draft: TextDraft, text: string, fontSize: number, cssScale: number): DraftBox {
  const fontPx = fontSize * cssScale;
  const lines = text.split("\n").length;
  return {
    left: draft.x * cssScale,
    top: draft.y * cssScale,
    columns: draftColumns(text),
    minWidth: Math.max(80, (draft.width ?? 0) * cssScale + 16),
    height: lines * fontPx * LINE_HEIGHT + 8,
    fontSize: fontPx,
  };
}

export type DraftCommit =
  | { kind: "nothing" }
  | { kind: "edit"; index: number; text: string }
  | { kind: "add"; spec: NewText };

/**
 * What committing a text box holding `text` sends: nothing for blank text or
 * an unchanged object, an edit of the object's text, or new text at the
 * box's point in the style of new text.
 */
export function draftCommit(
  draft: TextDraft,
  text: string,
  style: { font: FontFamily; size: number; color: string },
): DraftCommit {
  if (text.trim() === "") return { kind: "nothing" };
  if (draft.index !== undefined) {
    return text === draft.text ? { kind: "nothing" } : { kind: "edit", index: draft.index, text };
  }
  return { kind: "add", spec: { x: draft.x, y: draft.y, text, font: style.font, size: style.size, color: style.color } };
}
