// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { TOAST_MS, useDocumentStore } from "./documentStore";

describe("toast", () => {
  afterEach(() => vi.useRealTimers());

  it("lives 4 seconds; a newer toast lives its own full 4 seconds", () => {
    vi.useFakeTimers();
    const { showToast } = useDocumentStore.getState();
    showToast("errors.saveFailed");
    vi.advanceTimersByTime(3000);
    showToast("errors.openFailed", { name: "a.pdf" });
    const newer = useDocumentStore.getState().toast;
    expect(newer).toMatchObject({ key: "errors.openFailed", params: { name: "a.pdf" } });
    vi.advanceTimersByTime(1500); // the first toast's timer has fired
    expect(useDocumentStore.getState().toast).toBe(newer);
    vi.advanceTimersByTime(TOAST_MS - 1500);
    expect(useDocumentStore.getState().toast).toBeNull();
  });
});
