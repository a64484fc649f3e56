import { describe, expect, it } from "vitest";
import { errorCodeOf, errorKeyOf } from "./errors";

describe("errorCodeOf", () => {
  it.each([
    [{ code: "DOCUMENT_NOT_FOUND", message: "DOCUMENT_NOT_FOUND" }, "DOCUMENT_NOT_FOUND"],
    [{ code: "PDFIUM_ERROR", message: "the library's own text" }, "PDFIUM_ERROR"],
    ["invalid args `doc` for command `pdf_close`", "UNKNOWN"],
    ["UPDATE_FAILED: network", "UNKNOWN"],
    [{ code: 42 }, "UNKNOWN"],
    [{ message: "no code" }, "UNKNOWN"],
    [null, "UNKNOWN"],
    [undefined, "UNKNOWN"],
    [new Error("thrown"), "UNKNOWN"],
  ])("%j reads as %s", (error, code) => {
    expect(errorCodeOf(error)).toBe(code);
  });
});

describe("errorKeyOf", () => {
  const table = { NOT_A_PDF: "errors.notPdf", FILE_NOT_FOUND: "errors.fileNotFound" };
  it("maps known codes and falls back to the area's failure key", () => {
    expect(errorKeyOf({ code: "NOT_A_PDF", message: "" }, table, "errors.openFailed")).toBe("errors.notPdf");
    expect(errorKeyOf({ code: "READ_FAILED", message: "" }, table, "errors.openFailed")).toBe("errors.openFailed");
    expect(errorKeyOf("plain text", table, "errors.openFailed")).toBe("errors.openFailed");
    // Codes that happen to name object properties are not table entries.
    expect(errorKeyOf({ code: "toString", message: "" }, table, "errors.openFailed")).toBe("errors.openFailed");
  });
});
