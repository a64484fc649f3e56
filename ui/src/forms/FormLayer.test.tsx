// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentState } from "../client/types";

vi.mock("../client/commands", () => ({ pdfFormsList: vi.fn(), pdfFormsSet: vi.fn() }));

import * as client from "../client/commands";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { LocaleProvider } from "../i18n";
import { claimPagePointer } from "../tools/pagePointer";
import { FormLayer } from "./FormLayer";
import { useFormStore } from "./formStore";
import { field, widget } from "./testFields";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const doc: DocumentState = {
  id: 3, name: "form.pdf", path: "/tmp/form.pdf", revision: 5, pageCount: 2, pageSizes: [[612, 792], [612, 792]],
  dirty: false, canUndo: false, canRedo: false, undoLabel: null, redoLabel: null, encrypted: false, fileSize: 100,
};
const fields = [
  field("name", "text", [widget("w-name", 0, [50, 100, 200, 20])], { value: "Ada" }),
  field("agree", "checkbox", [widget("w-agree", 0, [50, 140, 12, 12], { onState: "Yes" })], { value: "Off" }),
  field("pay", "radio", [
    widget("w-card", 0, [50, 170, 12, 12], { onState: "Card", checked: true }),
    widget("w-cash", 0, [80, 170, 12, 12], { onState: "Cash" }),
  ], { value: "Card" }),
  field("locked", "text", [widget("w-locked", 0, [50, 200, 200, 20])], { readOnly: true }),
];

/**
 * A back end holding the name field's text, where every change makes a new revision; the tests'
 * list and fill commands answer from it.
 */
function fakeBackEnd() {
  let text = "Ada";
  let revision = doc.revision;
  let hold: Promise<void> | null = null;
  vi.mocked(client.pdfFormsList).mockImplementation(async () =>
    fields.map((f) => (f.id === "name" ? { ...f, value: text } : f)),
  );
  vi.mocked(client.pdfFormsSet).mockImplementation(async (_doc, _field, input) => {
    if (hold) await hold;
    text = (input as { value: string }).value;
    return { ...doc, revision: ++revision };
  });
  return {
    text: () => text,
    /** The next fill answers only once released. */
    holdNextAnswer() {
      let release!: () => void;
      hold = new Promise((resolve) => (release = resolve));
      return { release: () => ((hold = null), release()) };
    },
    /** What a reset or an undo does: the old text back at a new revision. */
    putBack: (value: string) =>
      act(async () => {
        text = value;
        useDocumentStore.getState().applyState({ ...doc, revision: ++revision });
      }),
  };
}

let host: HTMLElement;
let root: Root;

async function render(page = 0) {
  await act(async () =>
    root.render(
      <LocaleProvider initial="en">
        <FormLayer tabKey="3" doc={3} revision={5} page={page} size={[612, 792]} cssScale={2} />
      </LocaleProvider>,
    ),
  );
}

const at = (id: string) => host.querySelector<HTMLElement>(`[data-widget="${id}"]`)!;

async function typeInto(input: HTMLInputElement, text: string) {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
  await act(async () => input.dispatchEvent(new Event("input", { bubbles: true })));
}

async function key(target: HTMLElement, key: string, init: KeyboardEventInit = {}) {
  await act(async () => target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init })));
}

beforeEach(async () => {
  vi.clearAllMocks();
  vi.mocked(client.pdfFormsSet).mockResolvedValue(doc);
  vi.mocked(client.pdfFormsList).mockResolvedValue(fields);
  useDocumentStore.setState({
    tabs: [{ key: "3", doc, view: defaultTabView, bookmarks: [], nav: null }], active: "3", panel: null, toast: null,
  });
  useFormStore.setState({ lists: { 3: { revision: 5, fields } }, focus: null, busy: false });
  claimPagePointer(null);
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  await render();
});

afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
});

describe("form layer", () => {
  it("puts an input over each fillable widget at its rect times the CSS scale, at the editing size", () => {
    expect([...host.querySelectorAll<HTMLElement>("[data-widget]")].map((el) => el.dataset.widget)).toEqual([
      "w-name", "w-agree", "w-card", "w-cash",
    ]);
    const name = at("w-name");
    expect([name.style.left, name.style.top, name.style.width, name.style.height]).toEqual(["100px", "200px", "400px", "40px"]);
    // No font size, 20 points high: 13 points at CSS scale 2.
    expect(name.style.fontSize).toBe("26px");
    expect(name.getAttribute("aria-label")).toBe("form.name");
  });

  it("commits a changed text once on Enter and blur, and nothing for an unchanged one", async () => {
    const backEnd = fakeBackEnd();
    const name = at("w-name") as HTMLInputElement;
    await act(async () => name.focus());
    await act(async () => name.blur());
    expect(client.pdfFormsSet).not.toHaveBeenCalled();

    // Leaving the field while the Enter's change is still on its way sends nothing more.
    const answer = backEnd.holdNextAnswer();
    await act(async () => name.focus());
    await typeInto(name, "Grace");
    await key(name, "Enter");
    await act(async () => name.blur());
    await act(async () => answer.release());
    expect(client.pdfFormsSet).toHaveBeenCalledTimes(1);
    expect(client.pdfFormsSet).toHaveBeenCalledWith(3, "name", { value: "Grace" });
  });

  it("stores a text again once a reset or an undo has put the field's old value back", async () => {
    const backEnd = fakeBackEnd();
    const name = at("w-name") as HTMLInputElement;
    for (const round of [1, 2]) {
      await act(async () => name.focus());
      await typeInto(name, "Grace");
      await act(async () => name.blur());
      expect(client.pdfFormsSet).toHaveBeenCalledTimes(round);
      expect(backEnd.text()).toBe("Grace");
      await backEnd.putBack("Ada");
    }
  });

  it("puts the stored text back on Escape and sends nothing", async () => {
    const name = at("w-name") as HTMLInputElement;
    await act(async () => name.focus());
    await typeInto(name, "Changed");
    await key(name, "Escape");
    expect(client.pdfFormsSet).not.toHaveBeenCalled();
    expect(name.value).toBe("Ada");
  });

  it("keeps a stored and a typed password out of the page source", async () => {
    const pin = field("pin", "text", [widget("w-pin", 0, [300, 100, 100, 20])], { password: true, value: "stored-4711" });
    await act(async () => useFormStore.setState({ lists: { 3: { revision: 5, fields: [pin] } } }));
    const input = at("w-pin") as HTMLInputElement;
    expect(input.type).toBe("password");
    expect(input.value).toBe("stored-4711");
    await act(async () => input.focus());
    await typeInto(input, "typed-0815");
    await act(async () => input.blur());
    expect(client.pdfFormsSet).toHaveBeenCalledWith(3, "pin", { value: "typed-0815" });
    expect(document.documentElement.outerHTML).not.toMatch(/stored-4711|typed-0815/);
  });

  it("ticks a check box, chooses a radio button that is off and ignores one that is on", async () => {
    await act(async () => at("w-agree").click());
    await act(async () => at("w-card").click());
    await act(async () => at("w-cash").click());
    expect(vi.mocked(client.pdfFormsSet).mock.calls).toEqual([
      [3, "agree", { checked: true, value: "Yes" }],
      [3, "pay", { value: "Cash" }],
    ]);
  });

  it("ticks the clicked box of a check box whose boxes carry different states, and unticks a ticked one", async () => {
    const status = field("status", "checkbox", [
      widget("w-single", 0, [50, 230, 12, 12], { onState: "S", checked: true }),
      widget("w-joint", 0, [50, 250, 12, 12], { onState: "MJ" }),
      widget("w-head", 0, [50, 270, 12, 12], { onState: "HoH" }),
    ], { value: "S" });
    vi.mocked(client.pdfFormsSet).mockResolvedValue(doc);
    await act(async () => useFormStore.setState({ lists: { 3: { revision: 5, fields: [status] } } }));
    await act(async () => at("w-joint").click());
    await act(async () => at("w-single").click());
    expect(vi.mocked(client.pdfFormsSet).mock.calls).toEqual([
      [3, "status", { checked: true, value: "MJ" }],
      [3, "status", { checked: false }],
    ]);
  });

  it("walks the Tab order and wraps at both ends", async () => {
    at("w-cash").focus();
    await key(at("w-cash"), "Tab");
    expect(document.activeElement).toBe(at("w-name"));
    await key(at("w-name"), "Tab", { shiftKey: true });
    expect(document.activeElement).toBe(at("w-cash"));
  });

  it("keeps plain keys from the document's shortcuts and lets modified ones through", async () => {
    const seen: string[] = [];
    const listener = (event: KeyboardEvent) => seen.push(event.key);
    window.addEventListener("keydown", listener);
    try {
      for (const id of ["w-name", "w-agree"]) {
        for (const k of [" ", "Delete", "Backspace", "Escape", "ArrowRight", "End", "a"]) await key(at(id), k);
      }
      await key(at("w-name"), "s", { ctrlKey: true });
    } finally {
      window.removeEventListener("keydown", listener);
    }
    expect(seen).toEqual(["s"]);
  });

  it.each([
    ["the content editor is open", "edit", null],
    ["the open annotation panel holds the pointer", "annotate", "annotate"],
  ])("takes no input while %s", async (_name, panel, owner) => {
    await act(async () => {
      useDocumentStore.setState({ panel });
      claimPagePointer(owner);
    });
    expect(host.querySelector("[data-widget]")).toBeNull();
  });

  it("takes input again when the tool holding the pointer is no longer the open panel", async () => {
    await act(async () => {
      useDocumentStore.setState({ panel: "search" });
      claimPagePointer("annotate");
    });
    expect(host.querySelector("[data-widget]")).not.toBeNull();
  });

  it("focuses a widget asked for while its page was not drawn once it draws it", async () => {
    await act(async () => useFormStore.setState({ focus: { tabKey: "3", widget: "w-cash", seq: 1 } }));
    expect(document.activeElement).toBe(at("w-cash"));
    expect(useFormStore.getState().focus).toBeNull();
  });
});
