// What a press on the page places for the signing panel: a signature or
// initials image of a fixed width in points, or today's date as a text box.
import type { AnnotationSpec, Rect } from "../client/types";
import { centeredRect, clampToPage, type Point } from "../tools/pageGeometry";
import type { SignatureInfo } from "./signatureTypes";

export const SIGNATURE_WIDTH = 150;
export const INITIALS_WIDTH = 64;
const DATE_FONT_SIZE = 12;

/** The size in points a saved entry is placed at: a fixed width, the image's proportions. */
export function signatureSize(kind: "signature" | "initials", entry: Pick<SignatureInfo, "width" | "height">): [number, number] {
  const width = kind === "signature" ? SIGNATURE_WIDTH : INITIALS_WIDTH;
  const height = entry.width > 0 ? (width * entry.height) / entry.width : width / 3;
  return [width, height];
}

/** The rect an entry takes centred on the point (not kept on the page: the preview under the pointer). */
export function signatureRect(kind: "signature" | "initials", entry: SignatureInfo, p: Point): Rect {
  const [w, h] = signatureSize(kind, entry);
  return centeredRect(p, w, h);
}

/**
 * Today's date in the interface language with Latin digits, as year, short month name and day;
 * the ISO year-month-day when the language tag is refused.
 */
export function dateStampText(date: Date, intl: string): string {
  try {
    return new Intl.DateTimeFormat(intl, { year: "numeric", month: "short", day: "numeric", numberingSystem: "latn" }).format(date);
  } catch {
    const local = new Date(date.getTime() - date.getTimezoneOffset() * 60_000);
    return local.toISOString().slice(0, 10);
  }
}

export type PlaceItem = { kind: "signature" | "initials"; signature: SignatureInfo } | { kind: "date" };

/** The annotation a press at `p` places, kept on the page. */
export function placeSpec(item: PlaceItem, p: Point, size: [number, number], date: Date, intl: string): AnnotationSpec {
  if (item.kind === "date") {
    const text = dateStampText(date, intl);
    const w = Math.max(60, Array.from(text).length * DATE_FONT_SIZE * 0.6 + 8);
    const rect = clampToPage(centeredRect(p, w, DATE_FONT_SIZE * 1.6), size);
    return { kind: "freetext", rect, contents: text, fontSize: DATE_FONT_SIZE, color: "#1c1c1e" };
  }
  const rect = clampToPage(signatureRect(item.kind, item.signature, p), size);
  return {
    kind: "stamp",
    stamp: item.kind === "signature" ? "Signature" : "Initials",
    rect,
    image: { base64: item.signature.dataUrl },
  };
}
