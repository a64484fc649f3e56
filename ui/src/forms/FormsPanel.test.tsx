// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentState } from "../client/types";

vi.mock("../client/commands", () => ({
  pdfFormsList: vi.fn(), pdfFormsSet: vi.fn(), pdfFormsReset: vi.fn(), pdfFormsFlatten: vi.fn(),
}));

import * as client from "../client/commands";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { LocaleProvider } from "../i18n";
import { FormsPanel } from "./FormsPanel";
import { useFormStore } from "./formStore";
import { field, widget } from "./testFields";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const doc: DocumentState = {
  id: 4, name: "a.pdf", path: "/tmp/a.pdf", revision: 2, pageCount: 3, pageSizes: [[612, 792], [612, 792], [612, 792]],
  dirty: false, canUndo: false, canRedo: false, undoLabel: null, redoLabel: null, encrypted: false, fileSize: 1,
};

let host: HTMLElement;
let root: Root;

async function render() {
  await act(async () =>
    root.render(
      <LocaleProvider initial="en">
        <FormsPanel tabKey="4" />
      </LocaleProvider>,
    ),
  );
}

const button = (text: string) => [...host.querySelectorAll("button")].find((b) => b.textContent === text)!;
const menuItem = (text: string) => [...host.querySelectorAll("[role=menuitem]")].find((b) => b.textContent === text) as HTMLElement;

beforeEach(() => {
  vi.clearAllMocks();
  useDocumentStore.setState({
    tabs: [{ key: "4", doc, view: defaultTabView, bookmarks: [], nav: null }], active: "4", panel: "forms", toast: null,
  });
  useFormStore.setState({ lists: {}, focus: null, busy: false });
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
});

describe("forms panel", () => {
  it("lists each field by its tooltip or name, marks required ones and shows its value", async () => {
    vi.mocked(client.pdfFormsList).mockResolvedValue([
      field("name", "text", [widget("w1", 0, [0, 0, 10, 10])], { tooltip: "Your name", required: true, value: "Ada" }),
      field("pin", "text", [widget("w2", 2, [0, 300, 10, 10])], { password: true, value: "123456789012" }),
    ]);
    await render();
    const rows = [...host.querySelectorAll(".forms-field-row")].map((row) => [...row.children].map((c) => c.textContent));
    expect(rows).toEqual([["Your name *", "Ada"], ["form.pin", "••••••••"]]);

    // A field whose page is not drawn: the viewer goes to its widget and the layer is asked to focus it.
    await act(async () => (host.querySelectorAll(".forms-field-row")[1] as HTMLElement).click());
    expect(useDocumentStore.getState().tabs[0].nav).toMatchObject({ page: 2, offsetY: 300 });
    expect(useFormStore.getState().focus).toMatchObject({ tabKey: "4", widget: "w2" });
  });

  it.each([
    ["fields only", "Form fields", false],
    ["fields and annotations", "Form fields and annotations", true],
  ])("flattens %s and says when there is nothing to flatten", async (_name, item, annotations) => {
    vi.mocked(client.pdfFormsList).mockResolvedValue([]);
    vi.mocked(client.pdfFormsFlatten).mockRejectedValue({ code: "NOTHING_TO_FLATTEN", message: "NOTHING_TO_FLATTEN" });
    await render();
    expect(host.textContent).toContain("No form fields");
    await act(async () => (host.querySelector(".forms-flatten-trigger") as HTMLElement).click());
    await act(async () => menuItem(item).click());
    expect(client.pdfFormsFlatten).toHaveBeenCalledWith(4, annotations);
    expect(useDocumentStore.getState().toast).toMatchObject({ key: "forms.nothingToFlatten" });
  });

  it("resets the form and applies the answered state", async () => {
    vi.mocked(client.pdfFormsList).mockResolvedValue([]);
    vi.mocked(client.pdfFormsReset).mockResolvedValue({ ...doc, revision: 3, dirty: true });
    await render();
    await act(async () => button("Reset").click());
    expect(useDocumentStore.getState().tabs[0].doc.revision).toBe(3);
  });
});
