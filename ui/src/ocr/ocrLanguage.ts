// The recogniser's answer, asked once per run, the language in use and what
// a finished recognition reports.
import { pdfOcrInfo } from "../client/commands";
import type { OcrInfo } from "../client/types";

export const OCR_LANGUAGE_KEY = "pdf_ocr_language";

const UNAVAILABLE: OcrInfo = { engine: null, languages: [], defaultLanguage: null };
let pending: Promise<OcrInfo> | null = null;

/** The recogniser's information; a failed probe reads as no recogniser. */
export function ocrInfo(): Promise<OcrInfo> {
  pending ??= pdfOcrInfo().catch(() => UNAVAILABLE);
  return pending;
}

export const ocrAvailable = (info: OcrInfo) => info.engine !== null && info.languages.length > 0;

/** The stored tag when offered, else the recogniser's default, else the first offered tag. */
export function chosenLanguage(info: OcrInfo, stored: string | null): string | null {
  const tags = info.languages.map((language) => language.tag);
  if (stored !== null && tags.includes(stored)) return stored;
  if (info.defaultLanguage !== null && tags.includes(info.defaultLanguage)) return info.defaultLanguage;
  return tags[0] ?? info.defaultLanguage;
}

export function storedLanguage(): string | null {
  try {
    return localStorage.getItem(OCR_LANGUAGE_KEY);
  } catch {
    return null;
  }
}

export function storeLanguage(tag: string): void {
  try {
    localStorage.setItem(OCR_LANGUAGE_KEY, tag);
  } catch {
    // The choice then lasts for this run only.
  }
}

/** A language's name in the interface's language, or its tag when the platform has none. */
export function languageName(locale: string, tag: string, interfaceLocale: string): string {
  try {
    return new Intl.DisplayNames([interfaceLocale], { type: "language" }).of(locale) ?? tag;
  } catch {
    return tag;
  }
}

/** Pages recognised: those asked for less those skipped because they had text. */
export function recognisedCount(requested: number, skipped: number): number {
  return Math.max(0, requested - skipped);
}

/**
 * The toast of a finished recognition: pages left without text because their
 * text direction could not be told come first, since nothing else shows them.
 */
export function recognitionToast(
  requested: number,
  done: { skipped: number; unoriented?: number },
): { key: string; params?: { count: number } } {
  const unoriented = done.unoriented ?? 0;
  if (unoriented > 0) {
    return { key: unoriented === 1 ? "ocr.unoriented_one" : "ocr.unoriented_other", params: { count: unoriented } };
  }
  const count = recognisedCount(requested, done.skipped);
  if (count > 0) return { key: count === 1 ? "ocr.done_one" : "ocr.done_other", params: { count } };
  return { key: "ocr.nothing" };
}
