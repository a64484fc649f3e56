// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AnnotationInfo, DocumentState } from "../client/types";

vi.mock("../client/commands", () => ({
  pdfAnnotateList: vi.fn(),
  pdfAnnotateAdd: vi.fn(),
  pdfAnnotateUpdate: vi.fn(),
  pdfAnnotateDelete: vi.fn(),
}));

import * as client from "../client/commands";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { LocaleProvider } from "../i18n";
import { resetAnnotateStore, useAnnotateStore } from "./annotateStore";
import { AnnotatePanel } from "./AnnotatePanel";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const doc: DocumentState = {
  id: 4, name: "a.pdf", path: "/tmp/a.pdf", revision: 1, pageCount: 2, pageSizes: [[612, 792], [612, 792]],
  dirty: false, canUndo: false, canRedo: false, undoLabel: null, redoLabel: null, encrypted: false, fileSize: 1,
};
const info = (id: string, change: Partial<AnnotationInfo>): AnnotationInfo => ({
  id, page: 0, kind: "square", subtype: "Square", rect: { x: 10, y: 20, w: 80, h: 50 }, color: "#e11d48", fill: null,
  opacity: 1, width: 1.5, quads: [], ink: [], line: null, contents: null, author: null, modified: null, fontSize: null,
  stamp: null, image: false, editable: true, hidden: false, ...change,
});

let host: HTMLElement;
let root: Root;

async function show(items: AnnotationInfo[], selected: string | null = null) {
  useAnnotateStore.setState({
    lists: { 4: { revision: 1, items } },
    selected: selected === null ? null : { tabKey: "t4", id: selected },
  });
  await act(async () =>
    root.render(
      <LocaleProvider initial="en">
        <AnnotatePanel tabKey="t4" />
      </LocaleProvider>,
    ),
  );
}

beforeEach(() => {
  vi.clearAllMocks();
  resetAnnotateStore();
  useDocumentStore.setState({ tabs: [{ key: "t4", doc, view: defaultTabView, bookmarks: [], nav: null }], active: "t4", toast: null });
  vi.mocked(client.pdfAnnotateUpdate).mockResolvedValue({ ...doc, revision: 2 });
  vi.mocked(client.pdfAnnotateList).mockReturnValue(new Promise(() => undefined));
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
});

const menu = async (label: string) => {
  await act(async () => host.querySelector<HTMLButtonElement>(`button[aria-label="${label}"][aria-haspopup]`)!.click());
  return [...host.querySelectorAll<HTMLElement>("[role=menuitemradio]")];
};
const click = (element: Element) => act(async () => (element as HTMLElement).click());

describe("details of the selected annotation", () => {
  it("lists a width outside the choices and sends only the opacity chosen", async () => {
    await show([info("7 0", { kind: "ink", width: 2.5, opacity: 0.5 })], "7 0");
    expect((await menu("Width")).map((item) => item.textContent)).toEqual(
      ["0.5 pt", "1 pt", "1.5 pt", "2 pt", "2.5 pt", "3 pt", "5 pt", "8 pt"],
    );
    await click(host.querySelector(`button[aria-label="Width"]`)!);
    const opacities = await menu("Opacity");
    expect(opacities.find((item) => item.getAttribute("aria-checked") === "true")?.textContent).toBe("45%");
    await click(opacities.find((item) => item.textContent === "60%")!);
    expect(client.pdfAnnotateUpdate).toHaveBeenCalledWith(4, "7 0", { opacity: 0.6 });
  });

  it("sends no fill as an empty fill", async () => {
    await show([info("8 0", { fill: "#16a34a" })], "8 0");
    await click([...host.querySelectorAll("button")].find((b) => b.textContent === "None")!);
    expect(client.pdfAnnotateUpdate).toHaveBeenCalledWith(4, "8 0", { fill: "" });
  });

  it("sends a comment once when it changed, nothing when it did not", async () => {
    await show([info("9 0", { contents: "old" })], "9 0");
    const box = host.querySelector<HTMLTextAreaElement>("[data-annot-contents]")!;
    await act(async () => {
      box.focus();
      box.blur();
    });
    expect(client.pdfAnnotateUpdate).not.toHaveBeenCalled();
    await act(async () => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
      setValue.call(box, "new");
      box.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => {
      box.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true }));
      box.focus();
      box.blur();
    });
    expect(client.pdfAnnotateUpdate).toHaveBeenCalledTimes(1);
    expect(client.pdfAnnotateUpdate).toHaveBeenCalledWith(4, "9 0", { contents: "new" });
  });

  it("shows an image stamp's opacity only, and a read-only comment as text", async () => {
    await show([info("1 0", { kind: "stamp", image: true, stamp: "Signature" })], "1 0");
    expect(host.querySelector(`button[aria-label="Opacity"]`)).not.toBeNull();
    expect(host.querySelector(".color-field")).toBeNull();
    await show([info("2 0", { kind: "note", editable: false, contents: "Seen" })], "2 0");
    expect(host.querySelector("[data-annot-contents]")).toBeNull();
    expect(host.querySelector(".annot-comment")?.textContent).toBe("Seen");
  });
});

describe("the list", () => {
  it("groups by page and names blank comments by kind or stamp", async () => {
    await show([
      info("1 0", { kind: "stamp", stamp: "Signature" }),
      info("2 0", { page: 1, kind: "stamp", stamp: "Paid" }),
      info("3 0", { contents: "  " }),
      info("4 0", { page: 1, kind: "note", contents: "Call back" }),
    ]);
    const groups = [...host.querySelectorAll(".annot-group")].map((group) =>
      [...group.querySelectorAll(".tool-form-label, .annot-row-text")].map((e) => e.textContent),
    );
    expect(groups).toEqual([
      ["Page 1", "Signature", "Rectangle"],
      ["Page 2", "Paid", "Call back"],
    ]);
  });

  it("selects a row's annotation with the select tool and scrolls to it", async () => {
    useAnnotateStore.setState({ tool: "ink" });
    await show([info("5 0", { page: 1, rect: { x: 1, y: 300, w: 2, h: 2 } })]);
    await click(host.querySelector("[data-annot-row='5 0']")!);
    expect(useAnnotateStore.getState()).toMatchObject({ tool: "select", selected: { tabKey: "t4", id: "5 0" } });
    expect(useDocumentStore.getState().tabs[0].nav).toMatchObject({ page: 1, offsetY: 300 });
  });
});

it("returns to the select tool and drops the free-text box when the panel closes", async () => {
  await show([]);
  await click(host.querySelector("[data-tool=freetext]")!);
  useAnnotateStore.setState({ draft: { tabKey: "t4", page: 0, rect: { x: 0, y: 0, w: 1, h: 1 }, text: "" } });
  act(() => root.unmount());
  expect(useAnnotateStore.getState()).toMatchObject({ tool: "select", draft: null });
  root = createRoot(host);
});
