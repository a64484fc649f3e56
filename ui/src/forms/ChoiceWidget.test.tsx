// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentState } from "../client/types";

vi.mock("../client/commands", () => ({ pdfFormsList: vi.fn(), pdfFormsSet: vi.fn() }));

import * as client from "../client/commands";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { LocaleProvider } from "../i18n";
import { FormLayer } from "./FormLayer";
import { useFormStore } from "./formStore";
import { field, widget } from "./testFields";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;
Element.prototype.scrollIntoView ??= () => undefined;

const doc: DocumentState = {
  id: 9, name: "c.pdf", path: null, revision: 1, pageCount: 1, pageSizes: [[612, 792]], dirty: false, canUndo: false,
  canRedo: false, undoLabel: null, redoLabel: null, encrypted: false, fileSize: 1,
};
const colors = [
  { value: "r", label: "Red" },
  { value: "g", label: "Green" },
  { value: "b", label: "" },
];
const fields = [
  field("color", "combo", [widget("w-color", 0, [10, 10, 100, 20])], { value: "g", options: colors }),
  field("tags", "list", [widget("w-tags", 0, [10, 40, 100, 60])], { values: ["r"], options: colors, multiSelect: true }),
  field("city", "combo", [widget("w-city", 0, [10, 110, 100, 20])], { value: "Oslo", options: colors, editable: true }),
  field("empty", "list", [widget("w-empty", 0, [10, 140, 100, 20])]),
];

let host: HTMLElement;
let root: Root;
const at = (id: string) => host.querySelector<HTMLElement>(`[data-widget="${id}"]`)!;
const popup = () => host.querySelector<HTMLElement>("[role=listbox]");
const options = () => [...host.querySelectorAll<HTMLElement>("[role=option]")];

async function key(target: Element, key: string) {
  await act(async () => target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true })));
}

beforeEach(async () => {
  vi.clearAllMocks();
  vi.mocked(client.pdfFormsSet).mockResolvedValue(doc);
  useDocumentStore.setState({
    tabs: [{ key: "9", doc, view: defaultTabView, bookmarks: [], nav: null }], active: "9", panel: null, toast: null,
  });
  useFormStore.setState({ lists: { 9: { revision: 1, fields } }, focus: null, busy: false });
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  await act(async () =>
    root.render(
      <LocaleProvider initial="en">
        <FormLayer tabKey="9" doc={9} revision={1} page={0} size={[612, 792]} cssScale={1} />
      </LocaleProvider>,
    ),
  );
});

afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
});

describe("choice widgets", () => {
  it("opens a combo box from the keyboard on its value, moves, chooses and gives the focus back", async () => {
    at("w-color").focus();
    await key(at("w-color"), "ArrowDown");
    expect(options().map((o) => [o.textContent, o.getAttribute("aria-selected"), o.hasAttribute("data-highlight")])).toEqual([
      ["Red", "false", false], ["Green", "true", true], ["b", "false", false],
    ]);
    await key(popup()!, "ArrowDown");
    await key(popup()!, "Enter");
    expect(client.pdfFormsSet).toHaveBeenCalledWith(9, "color", { value: "b" });
    expect(popup()).toBeNull();
    expect(document.activeElement).toBe(at("w-color"));
  });

  it("toggles options of a multi-select list and stays open", async () => {
    await act(async () => at("w-tags").click());
    await act(async () => options()[1].click());
    await act(async () => options()[0].click());
    expect(vi.mocked(client.pdfFormsSet).mock.calls).toEqual([
      [9, "tags", { values: ["r", "g"] }],
      [9, "tags", { values: ["g"] }],
    ]);
    expect(popup()).not.toBeNull();
  });

  it("sends the typed text of an editable combo box on Enter", async () => {
    await act(async () => at("w-city").click());
    const input = popup()!.querySelector("input")!;
    expect(document.activeElement).toBe(input);
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, "Bergen");
    await act(async () => input.dispatchEvent(new Event("input", { bubbles: true })));
    await key(input, "Enter");
    expect(client.pdfFormsSet).toHaveBeenCalledWith(9, "city", { value: "Bergen" });
  });

  it("closes on Escape or a press outside without sending, and says when there are no options", async () => {
    await act(async () => at("w-empty").click());
    expect(popup()!.textContent).toBe("No options");
    await key(popup()!, "Escape");
    expect(popup()).toBeNull();
    expect(document.activeElement).toBe(at("w-empty"));
    await act(async () => at("w-color").click());
    await act(async () => document.body.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true })));
    expect(popup()).toBeNull();
    expect(client.pdfFormsSet).not.toHaveBeenCalled();
  });
});
