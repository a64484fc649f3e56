// The annotation tools, their default styles and the fixed choices the style
// editor offers, with the texts the panel shows for an annotation.
import type { AnnotationInfo } from "../client/types";

export const TOOLS = [
  "select",
  "highlight",
  "underline",
  "strikeout",
  "note",
  "ink",
  "freetext",
  "square",
  "circle",
  "line",
  "arrow",
  "stamp",
  "image",
] as const;
export type Tool = (typeof TOOLS)[number];

export type MarkupTool = "highlight" | "underline" | "strikeout";
export const isMarkupTool = (tool: string): tool is MarkupTool =>
  tool === "highlight" || tool === "underline" || tool === "strikeout";

export interface ToolStyle {
  color: string;
  width: number;
  opacity: number;
  /** A fill colour, or null for none. */
  fill: string | null;
  fontSize: number;
}

const style = (color: string, width: number, opacity: number): ToolStyle => ({
  color,
  width,
  opacity,
  fill: null,
  fontSize: 14,
});

export const DEFAULT_TOOL_STYLES: Readonly<Record<Tool, ToolStyle>> = {
  select: style("#e11d48", 1.5, 1),
  highlight: style("#ffd400", 0, 0.45),
  underline: style("#2563eb", 0, 1),
  strikeout: style("#e11d48", 0, 1),
  note: style("#ffd400", 0, 1),
  ink: style("#e11d48", 2, 1),
  freetext: style("#1c1c1e", 0, 1),
  square: style("#e11d48", 1.5, 1),
  circle: style("#e11d48", 1.5, 1),
  line: style("#e11d48", 1.5, 1),
  arrow: style("#e11d48", 1.5, 1),
  stamp: style("#178c45", 0, 1),
  image: style("#000000", 0, 1),
};

/** The tool's style: the user's changes over the defaults. */
export function toolStyle(styles: Partial<Record<Tool, Partial<ToolStyle>>>, tool: Tool): ToolStyle {
  return { ...DEFAULT_TOOL_STYLES[tool], ...styles[tool] };
}

export const STAMP_NAMES = ["Approved", "NotApproved", "Draft", "Final", "Confidential", "ForComment", "Expired"] as const;

export const COLOR_CHOICES = ["#ffd400", "#ff8a00", "#e11d48", "#c026d3", "#2563eb", "#0891b2", "#16a34a", "#1c1c1e"];
export const WIDTH_CHOICES = [0.5, 1, 1.5, 2, 3, 5, 8];
export const OPACITY_CHOICES = [0.25, 0.45, 0.6, 0.75, 1];
export const FONT_SIZE_CHOICES = [8, 10, 12, 14, 18, 24, 32, 48];

/** Which rows the style editor shows for a tool or an annotation kind. */
export function styleRows(kind: string) {
  return {
    width: ["ink", "square", "circle", "line", "arrow"].includes(kind),
    fill: ["square", "circle", "freetext"].includes(kind),
    fontSize: kind === "freetext",
  };
}

/** The fixed choices plus `current` when it is not one of them, in ascending order. */
export function choicesWith(fixed: readonly number[], current: number): number[] {
  const all = fixed.includes(current) ? [...fixed] : [...fixed, current];
  return all.sort((a, b) => a - b);
}

/** The fixed opacity nearest to `value`; of two equally near, the first. */
export function nearestOpacity(value: number): number {
  let best = OPACITY_CHOICES[0];
  for (const choice of OPACITY_CHOICES) if (Math.abs(choice - value) < Math.abs(best - value)) best = choice;
  return best;
}

/** The text key (and, for unknown stamp names, the raw name) that names an annotation in the list. */
export function annotationLabel(info: Pick<AnnotationInfo, "kind" | "stamp">): { key: string } | { text: string } {
  if (info.kind !== "stamp") return { key: `annotate.kind.${info.kind}` };
  const name = info.stamp;
  if (!name) return { key: "annotate.kind.stamp" };
  if ((STAMP_NAMES as readonly string[]).includes(name)) return { key: `annotate.stamp.${name}` };
  if (name === "Signature") return { key: "sign.signature" };
  if (name === "Initials") return { key: "sign.initials" };
  return { text: name };
}

/**
 * A PDF date ("D:YYYYMMDDHHmmSS" with an optional "Z" or "+HH'mm" offset; every part after the
 * year may be missing) as a time, or null when it is not one.
 */
export function parsePdfDate(text: string | null): Date | null {
  if (!text) return null;
  const match = /^(?:D:)?(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?(?:(Z)|([+-])(\d{2})'?(?:(\d{2})'?)?)?/.exec(
    text.trim(),
  );
  if (!match) return null;
  const [, y, mo, d, h, mi, s, zulu, sign, oh, om] = match;
  const part = (value: string | undefined, fallback: number) => (value === undefined ? fallback : Number(value));
  const fields = [Number(y), part(mo, 1) - 1, part(d, 1), part(h, 0), part(mi, 0), part(s, 0)] as const;
  // Without an offset the time is the reader's local time; "Z" is universal time.
  if (!zulu && !sign) return new Date(...fields);
  const utc = Date.UTC(...fields);
  if (zulu) return new Date(utc);
  const offset = (part(oh, 0) * 60 + part(om, 0)) * (sign === "-" ? -1 : 1);
  return new Date(utc - offset * 60_000);
}
