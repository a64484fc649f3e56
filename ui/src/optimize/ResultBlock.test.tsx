// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import type { OptimizeResult } from "../client/types";
import { LocaleProvider } from "../i18n";
import { ResultBlock } from "./OptimizePanel";

(globalThis as any).IS_REACT_ACT_ENVIRONMENT = true;

const result = (extra: Partial<OptimizeResult>): OptimizeResult => ({
  before: 1_000_000, after: 400_000, images: 3, fonts: 1, merged: 0, removed: 0, path: null, state: null, ...extra,
});

describe("size-reduction result", () => {
  afterEach(() => {
    document.body.innerHTML = "";
  });

  it.each([
    ["a saving, in green with a minus sign", result({ path: "/tmp/Report-compressed.pdf" }), "\u221260%", true, true],
    ["nothing saved", result({ after: 1_000_000 }), "0%", false, false],
    ["a larger result", result({ after: 1_200_000 }), "0%", false, false],
  ])("%s", async (_, shown, saving, green, open) => {
    const host = document.createElement("div");
    document.body.appendChild(host);
    const root = createRoot(host);
    await act(async () =>
      root.render(
        <LocaleProvider initial="en">
          <ResultBlock result={shown} />
        </LocaleProvider>,
      ),
    );
    const sizes = [...host.querySelectorAll("data")].map((d) => [d.getAttribute("value"), d.textContent]);
    expect(sizes[0]).toEqual(["1000000", "976.6 kB"]);
    expect(sizes[1][0]).toBe(String(shown.after));
    const badge = host.querySelector("[data-saving]")!;
    expect([badge.textContent, badge.classList.contains("saving-positive")]).toEqual([saving, green]);
    expect([...host.querySelectorAll("button")].some((b) => b.textContent === "Open")).toBe(open);
    act(() => root.unmount());
  });
});
