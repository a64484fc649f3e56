// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentState, SecurityInfo } from "../client/types";

vi.mock("../client/commands", () => ({ pdfSecurityInfo: vi.fn(), pdfSecurityApply: vi.fn() }));
vi.mock("../tools", () => ({
  toolErrorKey: (code: string, fallback: string) =>
    ({ PASSWORD_INCORRECT: "security.wrongPassword" })[code] ?? fallback,
}));

import * as client from "../client/commands";
import { defaultTabView, useDocumentStore } from "../documents/documentStore";
import { LocaleProvider } from "../i18n";
import { SecurityPanel } from "./SecurityPanel";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const doc: DocumentState = {
  id: 7, name: "plan.pdf", path: "/tmp/plan.pdf", revision: 1, pageCount: 1, pageSizes: [[612, 792]], dirty: false,
  canUndo: false, canRedo: false, undoLabel: null, redoLabel: null, encrypted: true, fileSize: 100,
};
const restricted: SecurityInfo = {
  encrypted: true, method: "aes256", hasOpenPassword: true, canPrint: false, canCopy: true, canEdit: false, fullAccess: false,
};
const SECRET = "hunter2-open";
const OWNER = "owner-Secret-9";

let host: HTMLElement;
let root: Root;

beforeEach(async () => {
  vi.clearAllMocks();
  localStorage.clear();
  useDocumentStore.setState({ tabs: [{ key: "7", doc, view: defaultTabView, bookmarks: [], nav: null }], active: "7", toast: null });
  vi.mocked(client.pdfSecurityInfo).mockResolvedValue(restricted);
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  await act(async () =>
    root.render(
      <LocaleProvider initial="en">
        <SecurityPanel tabKey="7" />
      </LocaleProvider>,
    ),
  );
});

afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
});

const field = (label: string) => host.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!;
const toggle = (label: string) => host.querySelector<HTMLButtonElement>(`[role=switch][aria-label="${label}"]`)!;
const button = (text: string) => [...host.querySelectorAll("button")].find((b) => b.textContent === text)!;

async function type(label: string, text: string) {
  const input = field(label);
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
  await act(async () => input.dispatchEvent(new Event("input", { bubbles: true })));
}

describe("security panel", () => {
  it("shows the protection and asks for the current password without full access", () => {
    const status = [...host.querySelectorAll("dt")].map((dt) => `${dt.textContent}: ${dt.nextElementSibling!.textContent}`);
    expect(status).toEqual([
      "Encryption: AES-256", "Open password: Set", "Printing: Restricted", "Copying: Allowed", "Editing: Restricted",
    ]);
    expect(field("Current permissions password")).not.toBeNull();
    expect(button("Remove security").disabled).toBe(true);
  });

  it("never writes typed passwords into the page, storage or the failure text, and keeps them after a failure", async () => {
    await type("Open password", SECRET);
    await type("Confirm open password", SECRET);
    await type("Current permissions password", OWNER);
    expect(button("Change security").disabled).toBe(false);
    vi.mocked(client.pdfSecurityApply).mockRejectedValueOnce({ code: "PASSWORD_INCORRECT", message: `wrong ${OWNER}` });
    await act(async () => button("Change security").click());
    expect(client.pdfSecurityApply).toHaveBeenCalledWith(7, expect.objectContaining({ openPassword: SECRET, currentPassword: OWNER }));
    expect(useDocumentStore.getState().toast).toMatchObject({ key: "security.wrongPassword" });
    expect(useDocumentStore.getState().toast).not.toHaveProperty("params");
    expect(field("Open password").value).toBe(SECRET);
    const page = document.documentElement.outerHTML;
    expect(page).not.toContain(SECRET);
    expect(page).not.toContain(OWNER);
    expect(JSON.stringify({ ...localStorage })).not.toContain(SECRET);
  });

  it("applies the new state, empties the fields and switches every permission on after a success", async () => {
    await type("Current permissions password", OWNER);
    await act(async () => toggle("Allow copying text and images").click()); // copying off
    await type("Permissions password", "new-owner");
    const changed = { ...doc, revision: 2, dirty: true };
    vi.mocked(client.pdfSecurityApply).mockResolvedValueOnce(changed);
    await act(async () => button("Change security").click());
    expect(client.pdfSecurityApply).toHaveBeenCalledWith(7, {
      openPassword: null, permissionsPassword: "new-owner", allowPrint: true, allowCopy: false, allowEdit: true,
      currentPassword: OWNER,
    });
    expect(useDocumentStore.getState().tabs[0].doc.revision).toBe(2);
    expect(useDocumentStore.getState().toast).toMatchObject({ key: "security.done" });
    expect(client.pdfSecurityInfo).toHaveBeenLastCalledWith(7); // read again for the new revision
    expect(field("Permissions password").value).toBe("");
    expect(field("Current permissions password").value).toBe("");
    expect(toggle("Allow copying text and images").getAttribute("aria-checked")).toBe("true");
  });
});
