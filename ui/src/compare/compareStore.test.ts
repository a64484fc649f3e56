// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import type { Change, ChangeKind } from "../client/types";
import { reportLabels } from "./compareReport";
import { countByKind, nextChange, previousChange, setComparison, updateComparison, useCompareStore } from "./compareStore";

const change = (id: number, kind: ChangeKind): Change => ({
  id, kind, pageA: 0, pageB: 0, rectsA: [], rectsB: [], textA: "", textB: "",
});

describe("change navigation", () => {
  it.each([
    ["next from none is the first", nextChange, null, 3, 0],
    ["next from the last wraps to the first", nextChange, 2, 3, 0],
    ["next moves on", nextChange, 0, 3, 1],
    ["previous from none is the last", previousChange, null, 3, 2],
    ["previous from the first wraps to the last", previousChange, 0, 3, 2],
    ["next without changes", nextChange, null, 0, null],
    ["previous without changes", previousChange, 0, 0, null],
  ] as const)("%s", (_, step, current, count, expected) => {
    expect(step(current, count)).toBe(expected);
  });

  it("visits every change once before coming back", () => {
    const seen: number[] = [];
    let current: number | null = null;
    for (let i = 0; i < 5; i++) seen.push((current = nextChange(current, 4))!);
    expect(seen).toEqual([0, 1, 2, 3, 0]);
  });
});

describe("comparison store and summary", () => {
  it("counts the kinds in summary order, leaving out kinds without changes", () => {
    const changes = [change(1, "visual"), change(2, "added"), change(3, "changed"), change(4, "added")];
    expect(countByKind(changes)).toEqual([["changed", 1], ["added", 2], ["visual", 1]]);
  });

  it("updates only a tab that has a comparison", () => {
    const result = { pagesA: 1, pagesB: 1, pairs: [[0, 0]] as [number, number][], changes: [change(1, "added")] };
    setComparison("1", { b: "2", docA: 1, docB: 2, result, current: 0, overlay: false });
    updateComparison("1", { overlay: true, current: null });
    updateComparison("9", { overlay: true });
    expect(useCompareStore.getState().byTab["1"]).toMatchObject({ b: "2", overlay: true, current: null, result });
    expect(useCompareStore.getState().byTab["9"]).toBeUndefined();
  });

  it("labels the report in the interface language with the count and every kind", () => {
    const t = (key: string, params?: Record<string, string | number>) => (params ? `${key}(${params.count})` : key);
    const labels = reportLabels(t, 4, "a.pdf", "b.pdf");
    expect(labels).toMatchObject({ title: "compare.reportTitle", summary: "compare.summary(4)", page: "compare.pageTemplate", nameA: "a.pdf", nameB: "b.pdf" });
    expect(labels.kinds).toEqual({
      changed: "compare.kind.changed", added: "compare.kind.added", deleted: "compare.kind.deleted",
      pageAdded: "compare.kind.pageAdded", pageDeleted: "compare.kind.pageDeleted", visual: "compare.kind.visual",
    });
  });
});
