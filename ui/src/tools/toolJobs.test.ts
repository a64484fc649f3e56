// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../client/commands", () => ({ pdfJobCancel: vi.fn(async () => true) }));

import * as client from "../client/commands";
import type { JobEvent } from "../client/types";
import { useDocumentStore } from "../documents/documentStore";
import { cancelToolJob, runToolJob, ToolJobStore } from "./toolJobs";

type Event = JobEvent<{ result: string }>;

/** A start command whose answer and events the test sends by hand. */
function controlledStart() {
  let answer!: { resolve(id: number): void; reject(error: unknown): void };
  let send!: (event: Event) => void;
  const start = vi.fn(
    (onEvent: (event: Event) => void) =>
      new Promise<number>((resolve, reject) => {
        send = onEvent;
        answer = { resolve, reject };
      }),
  );
  return { start, answer: () => answer, send: (event: Event) => send(event) };
}

const KEY = "3:optimize";
const entry = () => ToolJobStore.getState().jobs[KEY];
const toastKey = () => useDocumentStore.getState().toast?.key ?? null;

beforeEach(() => {
  ToolJobStore.setState({ jobs: {} });
  useDocumentStore.setState({ toast: null });
  vi.mocked(client.pdfJobCancel).mockClear();
});

describe("runToolJob", () => {
  it("follows progress, then hands the result over and leaves no entry", async () => {
    const job = controlledStart();
    const onDone = vi.fn();
    const running = runToolJob(KEY, job.start, onDone, "optimize.failed");
    expect(entry()).toEqual({ id: null, done: 0, total: 0, cancelling: false });
    job.answer().resolve(41);
    await running;
    job.send({ type: "progress", done: 2, total: 5 });
    expect(entry()).toEqual({ id: 41, done: 2, total: 5, cancelling: false });
    job.send({ type: "done", result: "saved" });
    expect(onDone).toHaveBeenCalledWith("saved");
    expect(entry()).toBeUndefined();
    expect(toastKey()).toBeNull();
  });

  it("starts one job per key however often it is asked", async () => {
    const job = controlledStart();
    const first = runToolJob(KEY, job.start, vi.fn(), "optimize.failed");
    await runToolJob(KEY, job.start, vi.fn(), "optimize.failed");
    expect(job.start).toHaveBeenCalledTimes(1);
    job.answer().resolve(1);
    await first;
    // Another tab's job of the same kind runs beside it.
    const other = controlledStart();
    void runToolJob("4:optimize", other.start, vi.fn(), "optimize.failed");
    expect(other.start).toHaveBeenCalledTimes(1);
  });

  it("delivers a job that ends before its id arrives and never brings the entry back", async () => {
    const job = controlledStart();
    const onDone = vi.fn();
    const running = runToolJob(KEY, job.start, onDone, "optimize.failed");
    job.send({ type: "done", result: "early" });
    job.send({ type: "progress", done: 1, total: 1 });
    job.answer().resolve(9);
    await running;
    expect(onDone).toHaveBeenCalledWith("early");
    expect(entry()).toBeUndefined();
  });

  it.each([
    ["DOCUMENT_CHANGED", "tools.changed"],
    ["WRITE_FAILED", "tools.writeFailed"],
    ["INTERNAL", "optimize.failed"],
  ])("a failed event with %s shows %s", async (code, key) => {
    const job = controlledStart();
    const running = runToolJob(KEY, job.start, vi.fn(), "optimize.failed");
    job.answer().resolve(5);
    await running;
    job.send({ type: "failed", code });
    expect(toastKey()).toBe(key);
    expect(entry()).toBeUndefined();
  });

  it.each([
    [{ code: "SAME_DOCUMENT", message: "SAME_DOCUMENT" }, "compare.same"],
    [{ code: "INVALID_PATTERN", message: "regex parse error" }, "redact.invalidPattern"],
    ["invalid args `doc` for command `pdf_compare_start`", "compare.failed"],
  ])("a refused start %j shows %s and frees the key", async (error, key) => {
    const job = controlledStart();
    const running = runToolJob(KEY, job.start, vi.fn(), "compare.failed");
    job.answer().reject(error);
    await running;
    expect(toastKey()).toBe(key);
    expect(entry()).toBeUndefined();
  });

  it("leaves a refusal the caller shows at its field without a toast, and toasts the others", async () => {
    const atField = (error: unknown) => (error as { code?: string }).code === "INVALID_PATTERN";
    for (const [error, toast] of [
      [{ code: "INVALID_PATTERN", message: "INVALID_PATTERN" }, null],
      [{ code: "DOCUMENT_NOT_FOUND", message: "DOCUMENT_NOT_FOUND" }, "tools.documentClosed"],
    ] as const) {
      useDocumentStore.setState({ toast: null });
      const job = controlledStart();
      const running = runToolJob(KEY, job.start, vi.fn(), "redact.findFailed", atField);
      job.answer().reject(error);
      await running;
      expect(toastKey()).toBe(toast);
      expect(entry()).toBeUndefined();
    }
  });

  it("a cancelled job disappears without a message", async () => {
    const job = controlledStart();
    const running = runToolJob(KEY, job.start, vi.fn(), "optimize.failed");
    job.answer().resolve(5);
    await running;
    job.send({ type: "cancelled" });
    expect(entry()).toBeUndefined();
    expect(toastKey()).toBeNull();
  });
});

describe("cancelToolJob", () => {
  it("waits for the job id, then asks once and keeps the entry until the job's last event", async () => {
    const job = controlledStart();
    const running = runToolJob(KEY, job.start, vi.fn(), "optimize.failed");
    cancelToolJob(KEY);
    expect(client.pdfJobCancel).not.toHaveBeenCalled();
    expect(entry().cancelling).toBe(false);
    job.answer().resolve(12);
    await running;
    cancelToolJob(KEY);
    cancelToolJob(KEY);
    expect(client.pdfJobCancel).toHaveBeenCalledTimes(1);
    expect(client.pdfJobCancel).toHaveBeenCalledWith(12);
    expect(entry()).toEqual({ id: 12, done: 0, total: 0, cancelling: true });
    // A job that finished before it saw the flag still delivers.
    job.send({ type: "done", result: "finished anyway" });
    expect(entry()).toBeUndefined();
  });

  it("ignores a cancel command that fails", async () => {
    vi.mocked(client.pdfJobCancel).mockRejectedValueOnce({ code: "DOCUMENT_NOT_FOUND", message: "" });
    const job = controlledStart();
    const running = runToolJob(KEY, job.start, vi.fn(), "optimize.failed");
    job.answer().resolve(3);
    await running;
    cancelToolJob(KEY);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(toastKey()).toBeNull();
    expect(entry().cancelling).toBe(true);
  });
});
