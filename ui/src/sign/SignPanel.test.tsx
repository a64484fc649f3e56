// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, expect, it, vi } from "vitest";

vi.mock("../client/commands", () => ({ signaturesList: vi.fn(), signaturesRemove: vi.fn() }));

import * as client from "../client/commands";
import { resetAnnotateStore, useAnnotateStore } from "../annotate/annotateStore";
import { LocaleProvider } from "../i18n";
import type { SignatureInfo } from "./signatureTypes";
import { SignPanel, signatureSaved } from "./SignPanel";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const entry = (id: string, kind: SignatureInfo["kind"]): SignatureInfo => ({
  id, kind, width: 300, height: 100, createdAt: 1, dataUrl: `data:image/png;base64,${id}`,
});
const saved = [entry("a", "signature"), entry("b", "initials"), entry("c", "signature")];

let host: HTMLElement;
let root: Root;

async function open() {
  await act(async () =>
    root.render(
      <LocaleProvider initial="en">
        <SignPanel tabKey="t1" />
      </LocaleProvider>,
    ),
  );
}
const tiles = (kind: string) => [...host.querySelectorAll(`[data-sign-section=${kind}] .sign-tile`)].map((t) => t.getAttribute("data-signature"));
const click = (selector: string) => act(async () => host.querySelector<HTMLElement>(selector)!.click());
const placingId = () => {
  const placing = useAnnotateStore.getState().placing;
  return placing === null ? null : placing.kind === "date" ? "date" : placing.signature.id;
};

beforeEach(() => {
  vi.clearAllMocks();
  resetAnnotateStore();
  vi.mocked(client.signaturesList).mockResolvedValue(saved);
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
});

it("loads the saved list once and shows each kind in its section", async () => {
  await open();
  expect(tiles("signature")).toEqual(["a", "c"]);
  expect(tiles("initials")).toEqual(["b"]);
  act(() => root.unmount());
  root = createRoot(host);
  await open();
  expect(client.signaturesList).toHaveBeenCalledTimes(1);
});

it("shows empty sections when the list cannot be read", async () => {
  vi.mocked(client.signaturesList).mockRejectedValue({ code: "READ_FAILED", message: "" });
  await open();
  expect(useAnnotateStore.getState().signatures).toEqual([]);
  expect(host.querySelector("[data-sign-section=signature]")).not.toBeNull();
});

it("starts and stops placing with a tile or the date, clearing the selection, and stops when the panel closes", async () => {
  await open();
  useAnnotateStore.setState({ selected: { tabKey: "t", id: "1 0" } });
  await click("[data-signature=c] .sign-tile-pick");
  expect(placingId()).toBe("c");
  expect(useAnnotateStore.getState().selected).toBeNull();
  await click("[data-signature=c] .sign-tile-pick");
  expect(placingId()).toBeNull();
  await click("[data-place-date]");
  expect(placingId()).toBe("date");
  expect(host.querySelector("[data-place-date]")?.getAttribute("aria-pressed")).toBe("true");
  act(() => root.unmount());
  expect(placingId()).toBeNull();
  root = createRoot(host);
});

it("takes the answer of a removal as the list, and reads the list again when the removal fails", async () => {
  await open();
  await click("[data-signature=a] .sign-tile-pick");
  vi.mocked(client.signaturesRemove).mockResolvedValueOnce([entry("b", "initials")]);
  await click("[data-signature=a] .sign-tile-remove");
  expect(client.signaturesRemove).toHaveBeenCalledWith("a");
  expect(tiles("signature")).toEqual([]);
  expect(placingId()).toBeNull();

  vi.mocked(client.signaturesRemove).mockRejectedValueOnce({ code: "WRITE_FAILED", message: "" });
  vi.mocked(client.signaturesList).mockResolvedValueOnce([entry("b", "initials"), entry("d", "initials")]);
  await click("[data-signature=b] .sign-tile-remove");
  expect(tiles("initials")).toEqual(["b", "d"]);
});

it("places the newest entry of the saved kind after the dialog saves", () => {
  useAnnotateStore.setState({ selected: { tabKey: "t", id: "1 0" } });
  signatureSaved("initials", [entry("n", "signature"), entry("m", "initials"), entry("b", "initials")]);
  expect(placingId()).toBe("m");
  expect(useAnnotateStore.getState()).toMatchObject({ selected: null, placing: { kind: "initials" } });
});
