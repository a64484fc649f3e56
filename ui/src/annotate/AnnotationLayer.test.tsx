// @vitest-environment jsdom
import { act, StrictMode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AnnotationInfo, DocumentState } from "../client/types";

vi.mock("../client/commands", () => ({
  pdfAnnotateList: vi.fn(),
  pdfAnnotateAdd: vi.fn(),
  pdfAnnotateUpdate: vi.fn(),
  pdfAnnotateDelete: vi.fn(),
  pdfPageText: vi.fn(),
  pdfLinks: vi.fn(),
}));

import * as client from "../client/commands";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { LocaleProvider } from "../i18n";
import { resetAnnotateStore, useAnnotateStore } from "./annotateStore";
import { AnnotationLayer } from "./AnnotationLayer";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const doc: DocumentState = {
  id: 5, name: "a.pdf", path: "/tmp/a.pdf", revision: 1, pageCount: 1, pageSizes: [[612, 792]],
  dirty: false, canUndo: false, canRedo: false, undoLabel: null, redoLabel: null, encrypted: false, fileSize: 1,
};
const stamp: AnnotationInfo = {
  id: "3 0", page: 0, kind: "stamp", subtype: "Stamp", rect: { x: 100, y: 100, w: 150, h: 50 }, color: null, fill: null,
  opacity: 1, width: 0, quads: [], ink: [], line: null, contents: null, author: null, modified: null, fontSize: null,
  stamp: "Approved", image: false, editable: true, hidden: false,
};
// The page is drawn at twice its size in points, its top left at (1000, 500) in the window.
const SCALE = 2;
const at = (x: number, y: number) => ({ clientX: 1000 + x * SCALE, clientY: 500 + y * SCALE });

let host: HTMLElement;
let root: Root;

beforeEach(async () => {
  vi.clearAllMocks();
  resetAnnotateStore();
  useDocumentStore.setState({
    tabs: [{ key: "t5", doc, view: defaultTabView, bookmarks: [], nav: null }],
    active: "t5",
    panel: "annotate",
    toast: null,
  });
  useAnnotateStore.setState({ lists: { 5: { revision: 1, items: [stamp] } } });
  vi.mocked(client.pdfAnnotateList).mockReturnValue(new Promise(() => undefined));
  vi.mocked(client.pdfAnnotateAdd).mockResolvedValue({ state: { ...doc, revision: 2 }, id: "9 0" });
  vi.mocked(client.pdfAnnotateUpdate).mockResolvedValue({ ...doc, revision: 2 });
  host = document.createElement("div");
  host.setAttribute("data-page", "0");
  host.getBoundingClientRect = () => ({ left: 1000, top: 500, width: 612 * SCALE, height: 792 * SCALE }) as DOMRect;
  document.body.appendChild(host);
  root = createRoot(host);
  await act(async () =>
    root.render(
      <LocaleProvider initial="en">
        <AnnotationLayer tabKey="t5" doc={5} revision={1} page={0} size={[612, 792]} cssScale={SCALE} />
      </LocaleProvider>,
    ),
  );
});

afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
});

const layer = () => host.querySelector<HTMLElement>(".pdf-annot-layer")!;
async function pointer(type: string, target: Element, point: { clientX: number; clientY: number }, shiftKey = false) {
  await act(async () => {
    target.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0, shiftKey, ...point }));
  });
}
async function gesture(target: Element, points: [number, number][], shiftKey = false) {
  await pointer("pointerdown", target, at(...points[0]), shiftKey);
  for (const p of points.slice(1)) await pointer("pointermove", layer(), at(...p), shiftKey);
  await pointer("pointerup", layer(), at(...points[points.length - 1]), shiftKey);
}

describe("drawing tools", () => {
  it("adds an 80 × 50 rectangle for a click and the band itself for a drag", async () => {
    await act(async () => useAnnotateStore.setState({ tool: "square" }));
    await gesture(layer(), [[300, 400]]);
    expect(client.pdfAnnotateAdd).toHaveBeenLastCalledWith(5, 0, {
      kind: "square", rect: { x: 260, y: 375, w: 80, h: 50 }, color: "#e11d48", width: 1.5, opacity: 1,
    });
    await gesture(layer(), [[10, 10], [40, 30], [110, 60]]);
    expect(vi.mocked(client.pdfAnnotateAdd).mock.calls[1][2].rect).toEqual({ x: 10, y: 10, w: 100, h: 50 });
  });

  it("snaps a line with Shift and adds an ink stroke without selecting it", async () => {
    await act(async () => useAnnotateStore.setState({ tool: "line" }));
    await gesture(layer(), [[100, 100], [160, 171.5]], true);
    const [x1, y1, x2, y2] = vi.mocked(client.pdfAnnotateAdd).mock.calls[0][2].line!;
    expect((Math.atan2(y2 - y1, x2 - x1) * 180) / Math.PI).toBeCloseTo(45, 6);
    await act(async () => useAnnotateStore.setState({ tool: "ink", selected: null }));
    await gesture(layer(), [[10, 10], [10.2, 10], [20, 10]]);
    expect(vi.mocked(client.pdfAnnotateAdd).mock.calls[1][2].ink).toEqual([[[10, 10], [20, 10]]]);
    expect(useAnnotateStore.getState().selected).toBeNull();
  });

  it("opens the free-text box for a click and adds what was typed", async () => {
    await act(async () => useAnnotateStore.setState({ tool: "freetext" }));
    await gesture(layer(), [[100, 200]]);
    expect(useAnnotateStore.getState().draft).toMatchObject({ page: 0, rect: { x: 100, y: 188.8, w: 200 }, text: "" });
    const editor = host.querySelector<HTMLTextAreaElement>("[data-freetext-editor]")!;
    expect(document.activeElement).toBe(editor);
    editor.value = "Hello  ";
    await act(async () => editor.blur());
    expect(useAnnotateStore.getState().draft).toBeNull();
    expect(client.pdfAnnotateAdd).toHaveBeenCalledWith(5, 0, expect.objectContaining({ kind: "freetext", contents: "Hello" }));
  });
});

it("commits a free-text box whose page leaves the screen, and drops it on Escape", async () => {
  await act(async () => useAnnotateStore.setState({ tool: "freetext" }));
  await gesture(layer(), [[100, 200]]);
  let editor = host.querySelector<HTMLTextAreaElement>("[data-freetext-editor]")!;
  editor.value = "Escaped";
  await act(async () => {
    editor.dispatchEvent(new Event("input", { bubbles: true }));
    editor.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
  });
  expect(useAnnotateStore.getState().draft).toBeNull();

  await gesture(layer(), [[100, 300]]);
  editor = host.querySelector<HTMLTextAreaElement>("[data-freetext-editor]")!;
  editor.value = "Kept";
  await act(async () => editor.dispatchEvent(new Event("input", { bubbles: true })));
  await act(async () => root.unmount());
  root = createRoot(host);
  expect(client.pdfAnnotateAdd).toHaveBeenCalledTimes(1);
  expect(client.pdfAnnotateAdd).toHaveBeenCalledWith(5, 0, expect.objectContaining({ contents: "Kept" }));
});

it("keeps the free-text box open through a development remount", async () => {
  await act(async () =>
    root.render(
      <StrictMode>
        <LocaleProvider initial="en">
          <AnnotationLayer tabKey="t5" doc={5} revision={1} page={0} size={[612, 792]} cssScale={SCALE} />
        </LocaleProvider>
      </StrictMode>,
    ),
  );
  await act(async () => useAnnotateStore.setState({ tool: "freetext" }));
  await gesture(layer(), [[100, 200]]);
  await act(async () => undefined);
  expect(useAnnotateStore.getState().draft).not.toBeNull();
  expect(host.querySelector("[data-freetext-editor]")).not.toBeNull();
  expect(client.pdfAnnotateAdd).not.toHaveBeenCalled();
});

describe("select mode", () => {
  const box = () => host.querySelector(`[data-annot-id="3 0"]`)!;

  it("selects on press and sends a move only past half a point", async () => {
    await gesture(box(), [[150, 120], [150.25, 120.25]]);
    expect(useAnnotateStore.getState().selected).toEqual({ tabKey: "t5", id: "3 0" });
    expect(client.pdfAnnotateUpdate).not.toHaveBeenCalled();
    await gesture(box(), [[150, 120], [150.3, 120.3]]);
    const rect = vi.mocked(client.pdfAnnotateUpdate).mock.calls[0][2].rect as { x: number; y: number; w: number };
    expect([rect.x, rect.y, rect.w]).toEqual([expect.closeTo(100.3, 6), expect.closeTo(100.3, 6), 150]);
  });

  it("resizes a stamp keeping its proportions", async () => {
    await gesture(box(), [[150, 120]]);
    await gesture(host.querySelector(`[data-corner="2"]`)!, [[250, 150], [400, 160]]);
    expect(client.pdfAnnotateUpdate).toHaveBeenCalledWith(5, "3 0", { rect: { x: 100, y: 100, w: 300, h: 100 } });
  });
});

it("places the signing panel's item once, kept on the page", async () => {
  const signature = { id: "s", kind: "signature" as const, width: 300, height: 100, createdAt: 0, dataUrl: "data:x" };
  await act(async () => {
    useDocumentStore.setState({ panel: "sign" });
    useAnnotateStore.setState({ placing: { kind: "signature", signature } });
  });
  await pointer("pointermove", layer(), at(600, 300));
  expect(host.querySelector(".pdf-annot-preview")).not.toBeNull();
  await gesture(layer(), [[600, 300]]);
  expect(client.pdfAnnotateAdd).toHaveBeenCalledWith(5, 0, {
    kind: "stamp", stamp: "Signature", rect: { x: 462, y: 275, w: 150, h: 50 }, image: { base64: "data:x" },
  });
  expect(useAnnotateStore.getState().placing).toBeNull();
});
