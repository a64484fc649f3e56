// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { lookup, type TextTable } from "../i18n/translator";
import en from "../lang/en.json";
import { chosenLanguage, recognisedCount, recognitionToast } from "../ocr/ocrLanguage";
import { jobErrorKey } from "./panelJobs";

describe("jobErrorKey", () => {
  it.each([
    ["OCR_UNAVAILABLE", "ocr.failed", "ocr.unavailable"],
    ["OCR_LANGUAGE_UNAVAILABLE", "ocr.failed", "ocr.languageMissing"],
    ["OCR_ENCRYPTED", "ocr.failed", "ocr.encrypted"],
    ["DOCUMENT_CHANGED", "ocr.failed", "ocr.changed"],
    ["UNSUPPORTED_IMAGE", "convert.imagesFailed", "convert.unsupportedImage"],
    ["WRITE_FAILED", "convert.failed", "convert.writeFailed"],
    ["PAGE_OUT_OF_RANGE", "convert.failed", "tools.pageOutOfRange"],
    ["ENCODE_FAILED", "convert.failed", "convert.failed"],
    ["INTERNAL", "ocr.failed", "ocr.failed"],
  ])("%s with %s shows %s, an English text", (code, failKey, key) => {
    expect(jobErrorKey(code, failKey)).toBe(key);
    expect(lookup(en as TextTable, key)).toBeTypeOf("string");
  });
});

describe("text recognition language", () => {
  const info = {
    engine: "tesseract" as const,
    languages: [
      { tag: "deu", locale: "de" },
      { tag: "eng", locale: "en" },
    ],
    defaultLanguage: "eng",
  };

  it.each([
    ["deu", "deu"],
    ["fra", "eng"],
    [null, "eng"],
  ])("stored %j gives %s", (stored, tag) => {
    expect(chosenLanguage(info, stored)).toBe(tag);
  });

  it("falls back to the first offered language without a usable default", () => {
    expect(chosenLanguage({ ...info, defaultLanguage: "jpn" }, null)).toBe("deu");
  });

  it("counts five pages that all had text as nothing recognised", () => {
    expect(recognisedCount(5, 5)).toBe(0);
    expect(recognisedCount(5, 2)).toBe(3);
  });

  it.each([
    [5, { skipped: 2 }, "ocr.done_other", 3],
    [1, { skipped: 0, unoriented: 0 }, "ocr.done_one", 1],
    [5, { skipped: 5, unoriented: 0 }, "ocr.nothing", undefined],
    [5, { skipped: 1, unoriented: 1 }, "ocr.unoriented_one", 1],
    [3, { skipped: 0, unoriented: 3 }, "ocr.unoriented_other", 3],
  ])("of %i pages with %j reports %s", (requested, done, key, count) => {
    const toast = recognitionToast(requested, done);
    expect(toast.key).toBe(key);
    expect(toast.params?.count).toBe(count);
    expect(lookup(en as TextTable, key)).toBeTypeOf("string");
  });
});
