// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { RecentFile } from "../client/types";

const recent: RecentFile[] = [];
vi.mock("../client/commands", () => ({
  libraryRecent: vi.fn(async () => recent),
  libraryForget: vi.fn(async () => null),
  libraryClearRecent: vi.fn(async () => null),
}));

import { PanelJobStore } from "../convert/panelJobs";
import { LocaleProvider } from "../i18n";
import { HomeScreen } from "./HomeScreen";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

async function renderHome(): Promise<HTMLElement> {
  const host = document.createElement("div");
  document.body.appendChild(host);
  const root = createRoot(host);
  await act(async () => {
    root.render(
      <LocaleProvider initial="en">
        <HomeScreen onSettings={() => undefined} />
      </LocaleProvider>,
    );
  });
  return host;
}

describe("home screen", () => {
  afterEach(() => {
    document.body.innerHTML = "";
    recent.length = 0;
    PanelJobStore.setState({ jobs: {} });
  });

  it("shows file names and folders from the file system as text, never as markup", async () => {
    const name = '<img src=x onerror="window.__ran=1">.pdf';
    recent.push(
      { path: `/home/u/<b>docs</b>/${name}`, name, openedAt: 1_700_000_000, pageCount: 1, lastPage: 0, exists: true },
      { path: "/gone/report.pdf", name: "report.pdf", openedAt: 1_700_000_000, pageCount: 12, lastPage: 3, exists: false },
    );
    const host = await renderHome();
    expect(host.querySelector("img[src=x], b")).toBeNull();
    const rows = [...host.querySelectorAll(".recent-row")];
    expect(rows).toHaveLength(2);
    expect(rows[0].querySelector(".recent-name")?.textContent).toBe(name);
    expect(rows[0].querySelector(".recent-folder")?.textContent).toBe("/home/u/<b>docs</b>");
    expect(rows[0].textContent).toContain("1 page");
    // A file that is gone is listed as missing and cannot be opened.
    expect(rows[1].querySelector(".recent-folder")?.textContent).toBe("File not found");
    expect(rows[1].querySelector<HTMLButtonElement>(".recent-open")?.disabled).toBe(true);
    expect(rows[1].textContent).toContain("12 pages");
    expect((window as any).__ran).toBeUndefined();
  });

  it("shows the empty state with the open action when there are no recent files", async () => {
    const host = await renderHome();
    expect(host.querySelector("[data-home=empty]")?.textContent).toContain("No recent files");
    expect(host.querySelector(".qve-action")?.textContent).toContain("Open PDF");
  });

  it("offers images to PDF in both states and shows its running job with a cancel button", async () => {
    const empty = await renderHome();
    expect([...empty.querySelectorAll(".qve-action")].map((b) => b.textContent)).toEqual(["Open PDF→", "Images to PDF→"]);
    document.body.innerHTML = "";
    recent.push({ path: "/d/a.pdf", name: "a.pdf", openedAt: 1_700_000_000, pageCount: 2, lastPage: 0, exists: true });
    PanelJobStore.setState({ jobs: { images: { id: 4, done: 1, total: 2, cancelling: false } } });
    const listed = await renderHome();
    const images = [...listed.querySelectorAll<HTMLButtonElement>(".home-actions .btn")].find((b) =>
      b.textContent?.includes("Images to PDF"),
    );
    expect(images?.disabled).toBe(true);
    expect(listed.querySelector(".home-job .job-progress-text")?.textContent).toBe("1 / 2");
    expect(listed.querySelector<HTMLButtonElement>(".home-job .icon-btn")?.disabled).toBe(false);
  });
});
