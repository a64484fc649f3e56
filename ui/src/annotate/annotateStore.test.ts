// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { AnnotationInfo, DocumentState } from "../client/types";

vi.mock("../client/commands", () => ({
  pdfAnnotateList: vi.fn(),
  pdfAnnotateAdd: vi.fn(),
  pdfAnnotateUpdate: vi.fn(),
  pdfAnnotateDelete: vi.fn(),
}));

import * as client from "../client/commands";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { handleAnnotateKey } from "./annotateKeys";
import {
  addAnnotation,
  deleteSelectedAnnotation,
  dropOtherTabsSelection,
  loadAnnotationList,
  resetAnnotateStore,
  updateAnnotation,
  useAnnotateStore,
} from "./annotateStore";

const state = (revision: number): DocumentState => ({
  id: 3, name: "a.pdf", path: "/tmp/a.pdf", revision, pageCount: 2, pageSizes: [[612, 792], [612, 792]], dirty: true,
  canUndo: true, canRedo: false, undoLabel: "annotate", redoLabel: null, encrypted: false, fileSize: 10,
});
const note = (id: string) => ({ id, page: 0, kind: "note" }) as AnnotationInfo;

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

beforeEach(() => {
  vi.clearAllMocks();
  resetAnnotateStore();
  useDocumentStore.setState({
    tabs: [{ key: "t3", doc: state(1), view: defaultTabView, bookmarks: [], nav: null }],
    active: "t3",
    toast: null,
  });
});

const toastKey = () => useDocumentStore.getState().toast?.key ?? null;
const revision = () => useDocumentStore.getState().tabs[0].doc.revision;

describe("annotation commands", () => {
  it("applies the answer's state and selects the new annotation, busy while it runs", async () => {
    const answer = deferred<{ state: DocumentState; id: string }>();
    vi.mocked(client.pdfAnnotateAdd).mockReturnValue(answer.promise);
    const adding = addAnnotation("t3", 1, { kind: "note" });
    expect(useAnnotateStore.getState().busy).toBe(true);
    answer.resolve({ state: state(2), id: "12 0" });
    expect(await adding).toBe("12 0");
    expect(client.pdfAnnotateAdd).toHaveBeenCalledWith(3, 1, { kind: "note" });
    expect(revision()).toBe(2);
    expect(useAnnotateStore.getState()).toMatchObject({ busy: false, selected: { tabKey: "t3", id: "12 0" } });
  });

  it("adds without selecting when asked, and applies a bare state answer of a change", async () => {
    vi.mocked(client.pdfAnnotateAdd).mockResolvedValue({ state: state(2), id: "5 0" });
    await addAnnotation("t3", 0, { kind: "ink" }, false);
    expect(useAnnotateStore.getState().selected).toBeNull();
    vi.mocked(client.pdfAnnotateUpdate).mockResolvedValue(state(3));
    expect(await updateAnnotation("t3", "5 0", { opacity: 0.6 })).toBe(true);
    expect(revision()).toBe(3);
  });

  it.each([
    ["NO_TEXT_SELECTED", "annotate.noText"],
    ["IMAGE_UNSUPPORTED", "annotate.badImage"],
    ["IMAGE_INVALID", "annotate.badImage"],
    ["PDFIUM_ERROR", "annotate.failed"],
  ])("shows the text of %s and selects nothing", async (code, key) => {
    vi.mocked(client.pdfAnnotateAdd).mockRejectedValue({ code, message: code });
    expect(await addAnnotation("t3", 0, { kind: "highlight", ranges: [] })).toBeNull();
    expect(toastKey()).toBe(key);
    expect(useAnnotateStore.getState()).toMatchObject({ busy: false, selected: null });
    expect(revision()).toBe(1);
  });

  it("clears the selection before the delete answers", async () => {
    const answer = deferred<DocumentState>();
    vi.mocked(client.pdfAnnotateDelete).mockReturnValue(answer.promise);
    useAnnotateStore.setState({ selected: { tabKey: "t3", id: "9 0" } });
    const deleting = deleteSelectedAnnotation("t3");
    expect(useAnnotateStore.getState().selected).toBeNull();
    expect(client.pdfAnnotateDelete).toHaveBeenCalledWith(3, ["9 0"]);
    answer.resolve(state(2));
    await deleting;
    expect(revision()).toBe(2);
  });
});

describe("list loading", () => {
  it("asks once per document and revision and keeps the later revision's list", async () => {
    const older = deferred<AnnotationInfo[]>();
    const newer = deferred<AnnotationInfo[]>();
    vi.mocked(client.pdfAnnotateList).mockReturnValueOnce(older.promise).mockReturnValueOnce(newer.promise);
    const first = loadAnnotationList(3, 1);
    expect(loadAnnotationList(3, 1)).toBe(first);
    const second = loadAnnotationList(3, 2);
    expect(client.pdfAnnotateList).toHaveBeenCalledTimes(2);
    newer.resolve([note("2 0")]);
    await second;
    older.resolve([note("1 0")]);
    await first;
    expect(useAnnotateStore.getState().lists[3]).toEqual({ revision: 2, items: [note("2 0")] });
    await loadAnnotationList(3, 2);
    expect(client.pdfAnnotateList).toHaveBeenCalledTimes(2);
  });

  it("keeps the list it has when a read fails, and asks again later", async () => {
    useAnnotateStore.setState({ lists: { 3: { revision: 1, items: [note("1 0")] } } });
    vi.mocked(client.pdfAnnotateList).mockRejectedValueOnce({ code: "PDFIUM_ERROR", message: "" });
    await loadAnnotationList(3, 2);
    expect(useAnnotateStore.getState().lists[3].revision).toBe(1);
    vi.mocked(client.pdfAnnotateList).mockResolvedValueOnce([]);
    await loadAnnotationList(3, 2);
    expect(useAnnotateStore.getState().lists[3]).toEqual({ revision: 2, items: [] });
  });
});

describe("panel keys", () => {
  const key = (k: string, target: EventTarget | null = document.body, tabKey = "t3") =>
    handleAnnotateKey({ key: k, target }, tabKey);
  const signature = { id: "s", kind: "signature" as const, width: 3, height: 1, createdAt: 0, dataUrl: "" };

  it("stops placing first with Escape, keeping the selection and the tool", () => {
    useAnnotateStore.setState({ tool: "ink", selected: { tabKey: "t3", id: "1 0" }, placing: { kind: "signature", signature } });
    expect(key("Escape")).toBe(true);
    expect(useAnnotateStore.getState()).toMatchObject({ placing: null, tool: "ink", selected: { id: "1 0" } });
    expect(key("Escape")).toBe(true);
    expect(useAnnotateStore.getState()).toMatchObject({ tool: "ink", selected: null });
    expect(key("Escape")).toBe(true);
    expect(useAnnotateStore.getState().tool).toBe("select");
    // Nothing left to undo: the window's own Escape (closing the panel) takes it.
    expect(key("Escape")).toBe(false);
  });

  it("deletes the selection with Delete or Backspace, never while typing in a text field", () => {
    vi.mocked(client.pdfAnnotateDelete).mockResolvedValue(state(2));
    useAnnotateStore.setState({ selected: { tabKey: "t3", id: "1 0" } });
    for (const tag of ["textarea", "input"]) {
      const field = document.createElement(tag);
      document.body.appendChild(field);
      expect(key("Backspace", field)).toBe(false);
      expect(key("Escape", field)).toBe(false);
    }
    const editable = document.createElement("div");
    editable.setAttribute("contenteditable", "true");
    expect(key("Delete", editable)).toBe(false);
    expect(client.pdfAnnotateDelete).not.toHaveBeenCalled();
    expect(key("Delete")).toBe(true);
    expect(client.pdfAnnotateDelete).toHaveBeenCalledWith(3, ["1 0"]);
    expect(key("Backspace")).toBe(false);
  });

  it("leaves a selection made on another tab to that tab, and drops it when the panel turns away", () => {
    const other = state(1);
    useDocumentStore.setState((s) => ({ tabs: [...s.tabs, { ...s.tabs[0], key: "t4", doc: { ...other, id: 4 } }] }));
    useAnnotateStore.setState({ selected: { tabKey: "t3", id: "1 0" } });
    for (const k of ["Delete", "Backspace", "Escape"]) expect(key(k, document.body, "t4")).toBe(false);
    void deleteSelectedAnnotation("t4");
    expect(client.pdfAnnotateDelete).not.toHaveBeenCalled();
    expect(useAnnotateStore.getState().selected).toEqual({ tabKey: "t3", id: "1 0" });
    dropOtherTabsSelection("t3");
    expect(useAnnotateStore.getState().selected).toEqual({ tabKey: "t3", id: "1 0" });
    dropOtherTabsSelection("t4");
    expect(useAnnotateStore.getState().selected).toBeNull();
  });
});
