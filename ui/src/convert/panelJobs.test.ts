// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { lookup, type TextTable } from "../i18n/translator";
import en from "../lang/en.json";
import { chosenLanguage, recognisedCount } from "../ocr/ocrLanguage";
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
});
