import { describe, expect, it } from "vitest";
import { addSaveGuard, runSaveGuards } from "./saveGuards";

describe("save guards", () => {
  it("run in order, stop at the first veto, and pass when none remain", async () => {
    const ran: string[] = [];
    const removeA = addSaveGuard(async (tab) => (ran.push("a:" + tab), true));
    const removeB = addSaveGuard(async () => (ran.push("b"), false));
    const removeC = addSaveGuard(async () => (ran.push("c"), true));
    expect(await runSaveGuards("7")).toBe(false);
    expect(ran).toEqual(["a:7", "b"]);
    removeB();
    expect(await runSaveGuards("7")).toBe(true);
    removeA();
    removeC();
    expect(await runSaveGuards("7")).toBe(true);
  });
});
