// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { UpdateInfo } from "../client/types";

let progressHandler: ((progress: { received: number; total: number | null }) => void) | null = null;
vi.mock("../client/commands", () => ({
  updateCheck: vi.fn(),
  updateDownload: vi.fn(async () => null),
  updateInstall: vi.fn(),
  pdfJobCancel: vi.fn(async () => true),
}));
vi.mock("../client/events", () => ({
  onUpdateProgress: vi.fn(async (handler: typeof progressHandler) => {
    progressHandler = handler;
    return () => undefined;
  }),
}));

import * as client from "../client/commands";
import { useDocumentStore } from "../documents/documentStore";
import { LocaleProvider } from "../i18n";
import { runToolJob, ToolJobStore } from "../tools/toolJobs";
import { UpdateRow } from "./UpdateRow";
import { check, downloadPercent, install, useUpdateStore } from "./updateStore";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const answer = (extra: Partial<UpdateInfo> = {}): UpdateInfo => ({
  current: "0.1.1", latest: "0.2.0", available: true, automatic: true, ready: false, ...extra,
});
const toastKey = () => useDocumentStore.getState().toast?.key ?? null;

/** A promise with its resolve and reject handles, to hold a command open. */
function pending<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => ((resolve = yes), (reject = no)));
  return { promise, resolve, reject };
}

beforeEach(() => {
  vi.clearAllMocks();
  useUpdateStore.setState({ info: null, phase: "idle", percent: 0 });
  useDocumentStore.setState({ toast: null, tabs: [], active: null, unsaved: null });
  ToolJobStore.setState({ jobs: {} });
});

describe("check", () => {
  it.each([
    ["nothing newer: stays idle", answer({ available: false }), "idle", 0, false],
    ["a newer automatic update: downloads it and is ready", answer(), "ready", 100, true],
    ["a verified download already there: ready without downloading", answer({ ready: true }), "ready", 100, false],
    ["a newer update that is not automatic: stays idle", answer({ automatic: false }), "idle", 0, false],
  ])("%s", async (_, info, phase, percent, downloads) => {
    vi.mocked(client.updateCheck).mockResolvedValueOnce(info);
    expect(await check({ silent: true })).toEqual(info);
    expect(useUpdateStore.getState()).toMatchObject({ info, phase, percent });
    expect(client.updateDownload).toHaveBeenCalledTimes(downloads ? 1 : 0);
  });

  it("reports a failed check only when asked by hand, and keeps the last answer", async () => {
    useUpdateStore.setState({ info: answer({ available: false }) });
    vi.mocked(client.updateCheck).mockRejectedValueOnce("UPDATE_CHECK_FAILED: no address");
    expect(await check({ silent: true })).toBeNull();
    expect(toastKey()).toBeNull();
    vi.mocked(client.updateCheck).mockRejectedValueOnce("UPDATE_CHECK_FAILED: no address");
    expect(await check()).toBeNull();
    expect(toastKey()).toBe("update.checkFailed");
    expect(useUpdateStore.getState()).toMatchObject({ phase: "idle", info: answer({ available: false }) });
  });

  it("returns to idle without a message when the download fails, and the next check downloads again", async () => {
    vi.mocked(client.updateCheck).mockResolvedValue(answer());
    vi.mocked(client.updateDownload).mockRejectedValueOnce("UPDATE_VERIFY_FAILED: The downloaded file did not match the release");
    await check({ silent: true });
    expect(useUpdateStore.getState()).toMatchObject({ phase: "idle", percent: 0 });
    expect(toastKey()).toBeNull();
    await check({ silent: true });
    expect(useUpdateStore.getState().phase).toBe("ready");
    expect(client.updateDownload).toHaveBeenCalledTimes(2);
  });

  it("follows the download's progress, and a check during the download asks nothing", async () => {
    const download = pending<null>();
    vi.mocked(client.updateCheck).mockResolvedValueOnce(answer());
    vi.mocked(client.updateDownload).mockReturnValueOnce(download.promise);
    const first = check({ silent: true });
    await vi.waitFor(() => expect(useUpdateStore.getState().phase).toBe("downloading"));
    progressHandler!({ received: 262144, total: 1048576 });
    expect(useUpdateStore.getState().percent).toBe(25);
    expect(await check()).toEqual(answer());
    expect(client.updateCheck).toHaveBeenCalledTimes(1);
    download.resolve(null);
    await first;
    expect(useUpdateStore.getState()).toMatchObject({ phase: "ready", percent: 100 });
  });
});

describe("downloadPercent", () => {
  it.each([
    [262144, 1048576, 25],
    [5, 0, 0],
    [5, null, 0],
    [1048575, 1048576, 99],
    [2000, 1000, 100],
  ])("%d of %s is %d %%", (received, total, percent) => {
    expect(downloadPercent(received, total)).toBe(percent);
  });
});

describe("install", () => {
  it("installs only a ready automatic update; a failure keeps it ready and says so", async () => {
    useUpdateStore.setState({ info: answer(), phase: "downloading" });
    await install();
    expect(client.updateInstall).not.toHaveBeenCalled();

    useUpdateStore.setState({ phase: "ready" });
    const installing = pending<null>();
    vi.mocked(client.updateInstall).mockReturnValueOnce(installing.promise);
    const run = install();
    expect(useUpdateStore.getState().phase).toBe("installing");
    installing.reject("UPDATE_INSTALL_FAILED: The app is not running from an .app bundle");
    await run;
    expect(useUpdateStore.getState().phase).toBe("ready");
    expect(toastKey()).toBe("update.failed");
  });
});

describe("install runs the leaving check first", () => {
  const dirtyTab = (id: number) => ({
    key: String(id),
    doc: { id, name: `${id}.pdf`, path: `/tmp/${id}.pdf`, dirty: true, pageCount: 1 } as any,
    view: {} as any,
    bookmarks: [],
    nav: null,
  });

  it("asks about a changed document: Cancel installs nothing and keeps the update ready, Don't save installs", async () => {
    useUpdateStore.setState({ info: answer(), phase: "ready" });
    useDocumentStore.setState({ tabs: [dirtyTab(1), dirtyTab(2)], active: "2" });
    const kept = install();
    await vi.waitFor(() => expect(useDocumentStore.getState().unsaved).toBe("1"));
    useDocumentStore.getState().answerUnsaved("cancel");
    await kept;
    expect(client.updateInstall).not.toHaveBeenCalled();
    expect(useUpdateStore.getState().phase).toBe("ready");
    expect(toastKey()).toBeNull();

    vi.mocked(client.updateInstall).mockReturnValueOnce(new Promise(() => undefined)); // the program ends
    void install();
    for (const key of ["1", "2"]) {
      await vi.waitFor(() => expect(useDocumentStore.getState().unsaved).toBe(key));
      expect(client.updateInstall).not.toHaveBeenCalled();
      useDocumentStore.getState().answerUnsaved("discard");
    }
    await vi.waitFor(() => expect(client.updateInstall).toHaveBeenCalledTimes(1));
  });

  it("cancels the running jobs, also one whose id comes later, and installs once all have ended", async () => {
    useUpdateStore.setState({ info: answer(), phase: "ready" });
    const sends: Record<string, (event: any) => void> = {};
    const starts: Record<string, (id: number) => void> = {};
    for (const key of ["1:optimize", "2:compare"]) {
      void runToolJob(
        key,
        (onEvent) => new Promise<number>((resolve) => ((sends[key] = onEvent), (starts[key] = resolve))),
        vi.fn(),
        "tools.failed",
      );
    }
    starts["1:optimize"](7);
    await vi.waitFor(() => expect(ToolJobStore.getState().jobs["1:optimize"].id).toBe(7));

    vi.mocked(client.updateInstall).mockReturnValueOnce(new Promise(() => undefined));
    void install();
    await vi.waitFor(() => expect(client.pdfJobCancel).toHaveBeenCalledWith(7));
    starts["2:compare"](8);
    await vi.waitFor(() => expect(client.pdfJobCancel).toHaveBeenCalledWith(8));
    sends["1:optimize"]({ type: "cancelled" });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(client.updateInstall).not.toHaveBeenCalled();
    sends["2:compare"]({ type: "cancelled" });
    await vi.waitFor(() => expect(client.updateInstall).toHaveBeenCalledTimes(1));
    expect(client.pdfJobCancel).toHaveBeenCalledTimes(2);
  });
});

describe("updates row", () => {
  let host: HTMLElement;
  let root: ReturnType<typeof createRoot> | null = null;
  beforeEach(() => {
    (window as any).webkit = { messageHandlers: { quorvane: {} } };
    host = document.createElement("div");
    document.body.appendChild(host);
  });
  afterEach(() => {
    act(() => root?.unmount());
    root = null;
    delete (window as any).webkit;
    document.body.innerHTML = "";
  });

  async function rowIn(state: Parameters<typeof useUpdateStore.setState>[0]) {
    useUpdateStore.setState(state);
    root = createRoot(host);
    await act(async () =>
      root!.render(
        <LocaleProvider initial="en">
          <UpdateRow />
        </LocaleProvider>,
      ),
    );
    const button = host.querySelector("button");
    return {
      status: host.querySelector("[role=status]")!.textContent,
      button: button && { text: button.textContent, disabled: button.disabled },
    };
  }

  it.each([
    ["before any check", { info: null, phase: "idle" }, "", { text: "Check for updates", disabled: false }],
    ["after a check found nothing", { info: answer({ available: false }), phase: "idle" },
      "You're on the latest version.", { text: "Check for updates", disabled: false }],
    ["while downloading", { info: answer(), phase: "downloading", percent: 40 }, "Downloading… 40%", null],
    ["ready: the restart control installs", { info: answer(), phase: "ready", percent: 100 },
      "Version 0.2.0 is available", null],
    ["an update to fetch by hand", { info: answer({ automatic: false }), phase: "idle" },
      "Version 0.2.0 is available", { text: "Download update", disabled: false }],
    ["while checking", { info: null, phase: "checking" }, "Checking…", { text: "Check for updates", disabled: true }],
  ] as const)("%s", async (_, state, status, button) => {
    expect(await rowIn(state as any)).toEqual({ status, button });
  });
});
