// Page text and links of each document revision, fetched once and shared.
import { pdfLinks, pdfPageText } from "../client/commands";
import type { DocumentId, PageLink, TextSegment } from "../client/types";

const LIMIT = 300;

class PromiseCache<T> {
  private entries = new Map<string, Promise<T>>();
  get(key: string, load: () => Promise<T>, keepFailure: (error: unknown) => T | null): Promise<T> {
    const known = this.entries.get(key);
    if (known) return known;
    const promise = load().catch((error) => {
      const fallback = keepFailure(error);
      if (fallback === null) {
        if (this.entries.get(key) === promise) this.entries.delete(key);
        throw error;
      }
      return fallback;
    });
    this.entries.set(key, promise);
    while (this.entries.size > LIMIT) this.entries.delete(this.entries.keys().next().value as string);
    return promise;
  }
  /** Drops every entry whose key starts with the prefix. */
  dropPrefix(prefix: string): void {
    for (const key of [...this.entries.keys()]) if (key.startsWith(prefix)) this.entries.delete(key);
  }
  get size(): number {
    return this.entries.size;
  }
}

const texts = new PromiseCache<TextSegment[]>();
const links = new PromiseCache<PageLink[]>();

/** The page's text segments; a failed request is forgotten so that it is tried again. */
export function pageSegments(doc: DocumentId, revision: number, page: number): Promise<TextSegment[]> {
  return texts.get(`${doc}:${revision}:${page}`, () => pdfPageText(doc, page).then((t) => t.segments), () => null);
}

/** The page's links; a failure gives no links for that revision. */
export function pageLinks(doc: DocumentId, revision: number, page: number): Promise<PageLink[]> {
  return links.get(`${doc}:${revision}:${page}`, () => pdfLinks(doc, page), () => []);
}

/** Forgets the text and links of every revision of a closed document. */
export function forgetDocumentPages(doc: DocumentId): void {
  texts.dropPrefix(`${doc}:`);
  links.dropPrefix(`${doc}:`);
}

/** How many pages' text and links are kept (tests read it). */
export const pageCacheSizes = () => ({ texts: texts.size, links: links.size });

const widths = new Map<string, number>();
let measure: CanvasRenderingContext2D | null | undefined;

/** The width of the text in a 100-pixel sans-serif font (50 per character without a canvas). */
export function textWidth100(text: string): number {
  const known = widths.get(text);
  if (known !== undefined) return known;
  if (measure === undefined) {
    measure = typeof document === "undefined" ? null : document.createElement("canvas").getContext("2d");
    if (measure) measure.font = "100px sans-serif";
  }
  const width = measure ? measure.measureText(text).width : 50 * text.length;
  if (widths.size > 5000) widths.clear();
  widths.set(text, width);
  return width;
}
