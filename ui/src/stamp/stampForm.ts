// The stamp panel's settings and the one command they turn into: headers and
// footers, page numbers and Bates numbers become a text stamp, a watermark
// its text or image, a background its colour.
import type { FontChoice, StampKind, StampSlot, TextStamp, Watermark } from "../client/types";
import type { ResolvedPages } from "../tools/pageScope";

export const STAMP_KINDS: readonly StampKind[] = ["header", "pageNumber", "bates", "watermark", "background"];
export const STAMP_SLOTS: readonly StampSlot[] = [
  "topLeft",
  "topCenter",
  "topRight",
  "bottomLeft",
  "bottomCenter",
  "bottomRight",
];

export type NumberFormat = "n" | "nOfTotal" | "pageOf";
export const NUMBER_FORMATS: readonly NumberFormat[] = ["n", "nOfTotal", "pageOf"];
export type MarkType = "text" | "image";

/** The largest first number of each numbering; one start value is shared by both. */
export const START_LIMITS = { pageNumber: 999_999, bates: 99_999_999 } as const;

export interface StampSettings {
  kind: StampKind;
  font: FontChoice;
  /** Text stamps, in points. */
  size: number;
  color: string;
  /** Distance from the page edges, in millimetres. */
  margin: number;
  /** One text per slot, in slot order. */
  headers: string[];
  format: NumberFormat;
  numberSlot: StampSlot;
  start: number;
  prefix: string;
  suffix: string;
  digits: number;
  batesSlot: StampSlot;
  markType: MarkType;
  markText: string;
  markImage: string | null;
  markSize: number;
  markColor: string;
  /** Image watermark width, in per cent of the page width. */
  markWidth: number;
  /** Per cent. */
  opacity: number;
  /** Degrees. */
  rotation: number;
  behind: boolean;
  background: string;
}

export const defaultStampSettings: StampSettings = {
  kind: "pageNumber",
  font: "sans",
  size: 10,
  color: "#1c1c1e",
  margin: 10,
  headers: STAMP_SLOTS.map(() => ""),
  format: "n",
  numberSlot: "bottomCenter",
  start: 1,
  prefix: "",
  suffix: "",
  digits: 6,
  batesSlot: "bottomRight",
  markType: "text",
  markText: "",
  markImage: null,
  markSize: 64,
  markColor: "#d70015",
  markWidth: 50,
  opacity: 25,
  rotation: 45,
  behind: false,
  background: "#fff8e1",
};

/**
 * Another kind, keeping every setting. The start value is shared by page and
 * Bates numbers; a Bates start beyond the page-number limit comes down to it,
 * so the field shows the number that will be sent.
 */
export function withKind(settings: StampSettings, kind: StampKind): StampSettings {
  const start = kind === "pageNumber" ? Math.min(settings.start, START_LIMITS.pageNumber) : settings.start;
  return { ...settings, kind, start };
}

/** The kinds drawn as text: the ones with a font, size, colour and margin. */
export function isTextKind(kind: StampKind): kind is TextStamp["kind"] {
  return kind === "header" || kind === "pageNumber" || kind === "bates";
}

/** A local date as year-month-day, four, two and two digits. */
export function todayText(date: Date): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${String(date.getFullYear()).padStart(4, "0")}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

/** The page-number text the back end fills in; pageOf is the language's own "Page {n} of {total}". */
export function numberTemplate(format: NumberFormat, pageOfTemplate: string): string {
  if (format === "nOfTotal") return "{n} / {total}";
  if (format === "pageOf") return pageOfTemplate;
  return "{n}";
}

/** How a format reads on the first of nine pages, for its menu entry. */
export function formatSample(format: NumberFormat, pageOfTemplate: string): string {
  return numberTemplate(format, pageOfTemplate).replaceAll("{n}", "1").replaceAll("{total}", "9");
}

const MM_TO_POINTS = 72 / 25.4;
const blank = (text: string) => text.trim() === "";

/** Whether the settings and pages make a command: headers need a slot text, watermarks their text or image. */
export function canAddStamp(settings: StampSettings, pages: ResolvedPages): boolean {
  if (pages === "invalid") return false;
  if (settings.kind === "header") return settings.headers.some((text) => !blank(text));
  if (settings.kind === "watermark") {
    return settings.markType === "text" ? !blank(settings.markText) : settings.markImage !== null;
  }
  return true;
}

export type StampRequest =
  | { command: "text"; options: TextStamp }
  | { command: "watermark"; options: Watermark }
  | { command: "background"; color: string; pages: number[] | null };

/**
 * The command of the chosen kind. Header texts have every "{date}" replaced
 * by today; the Bates prefix and suffix are sent as typed. Slot texts that
 * are blank are left out.
 */
export function stampRequest(
  settings: StampSettings,
  pages: number[] | null,
  pageOfTemplate: string,
  today: string,
): StampRequest {
  const { kind } = settings;
  if (isTextKind(kind)) {
    let items: TextStamp["items"];
    if (kind === "header") {
      items = STAMP_SLOTS.flatMap((slot, at) => {
        const text = settings.headers[at] ?? "";
        return blank(text) ? [] : [{ slot, text: text.replaceAll("{date}", today) }];
      });
    } else if (kind === "pageNumber") {
      items = [{ slot: settings.numberSlot, text: numberTemplate(settings.format, pageOfTemplate) }];
    } else {
      items = [{ slot: settings.batesSlot, text: `${settings.prefix}{n}${settings.suffix}` }];
    }
    return {
      command: "text",
      options: {
        kind,
        items,
        font: settings.font,
        size: settings.size,
        color: settings.color,
        margin: settings.margin * MM_TO_POINTS,
        pages,
        start: settings.start,
        digits: kind === "bates" ? settings.digits : 0,
      },
    };
  }
  if (kind === "watermark") {
    const text = settings.markType === "text";
    return {
      command: "watermark",
      options: {
        text: text ? settings.markText : null,
        image: text ? null : settings.markImage,
        font: settings.font,
        size: settings.markSize,
        color: settings.markColor,
        opacity: settings.opacity / 100,
        rotation: settings.rotation,
        scale: settings.markWidth / 100,
        behind: settings.behind,
        pages,
      },
    };
  }
  return { command: "background", color: settings.background, pages };
}
