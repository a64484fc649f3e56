// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import type { DocumentState } from "../client/types";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { lookup, type TextTable } from "../i18n/translator";
import en from "../lang/en.json";
import { editErrorKeys, runEditCommand, showEditError, toolErrorKey, toolErrorKeys } from "./errorTexts";

const state = (pageCount: number, revision: number): DocumentState => ({
  id: 5, name: "a.pdf", path: "/tmp/a.pdf", revision, pageCount, pageSizes: Array(pageCount).fill([612, 792]),
  dirty: true, canUndo: true, canRedo: false, undoLabel: "delete_pages", redoLabel: null, encrypted: false, fileSize: 1,
});
const toastKey = () => useDocumentStore.getState().toast?.key ?? null;

beforeEach(() => {
  useDocumentStore.setState({
    tabs: [{ key: "5", doc: state(6, 1), view: { ...defaultTabView, page: 5 }, bookmarks: [], nav: null }],
    active: "5",
    toast: null,
  });
});

describe("error tables", () => {
  it("name only texts that the English table holds", () => {
    const keys = [...Object.values(editErrorKeys), ...Object.values(toolErrorKeys), "edit.failed"];
    expect(keys.filter((key) => lookup(en as TextTable, key) === undefined)).toEqual([]);
  });

  it.each([
    ["PASSWORD_INCORRECT", "organize.errors.password", "security.wrongPassword"],
    ["NOTHING_TO_REMOVE", "stamp.errors.nothing", "sanitize.none"],
    ["PAGE_OUT_OF_RANGE", "tools.pageOutOfRange", "tools.pageOutOfRange"],
    ["PAGE_CONTENT_UNFINISHED", "edit.errors.unfinished", "redact.failed"],
    ["OBJECT_NOT_FOUND", "edit.failed", "redact.failed"],
    ["CONTENT_EDIT_UNSAFE", "edit.errors.unsafe", "redact.failed"],
    ["VERTICAL_TEXT_UNSUPPORTED", "edit.errors.vertical", "redact.failed"],
    ["UNKNOWN", "edit.failed", "redact.failed"],
  ])("%s reads as %s when editing and %s in a tool", (code, editKey, toolKey) => {
    showEditError({ code, message: code });
    expect(toastKey()).toBe(editKey);
    expect(toolErrorKey(code, "redact.failed")).toBe(toolKey);
  });

  it("reads an error without a string code as unknown", () => {
    showEditError("invalid args `page` for command `pdf_content_delete`");
    expect(toastKey()).toBe("edit.failed");
    expect(toolErrorKey("constructor", "compare.failed")).toBe("compare.failed");
  });
});

describe("runEditCommand", () => {
  it("applies the answer to its tab and keeps the page inside the new page count", async () => {
    const answer = state(2, 2);
    expect(await runEditCommand(async () => answer)).toBe(answer);
    const tab = useDocumentStore.getState().tabs[0];
    expect(tab.doc).toBe(answer);
    expect(tab.view.page).toBe(1);
    expect(toastKey()).toBeNull();
  });

  it("answers null and shows the code's text when the command fails", async () => {
    const result = await runEditCommand(async () => {
      throw { code: "CANNOT_DELETE_ALL_PAGES", message: "CANNOT_DELETE_ALL_PAGES" };
    });
    expect(result).toBeNull();
    expect(toastKey()).toBe("organize.errors.allPages");
    expect(useDocumentStore.getState().tabs[0].doc.revision).toBe(1);
  });
});
