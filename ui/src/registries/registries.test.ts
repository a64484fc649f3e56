import { describe, expect, it, vi } from "vitest";
import { createRegistry } from "./createRegistry";

const TOOL_PANELS: [string, number][] = [
  ["compare", 74], ["optimize", 73], ["security", 72], ["sanitize", 71], ["redact", 70], ["ocr", 61],
  ["convert", 60], ["stamp", 40], ["forms", 34], ["sign", 32], ["edit", 30], ["annotate", 30], ["search", 10],
];

describe("registry", () => {
  it("lists by order, ties broken by id, whatever the registration order", () => {
    const registry = createRegistry<{ id: string; order: number }>();
    for (const [id, order] of TOOL_PANELS) registry.register({ id, order });
    expect(registry.list().map((e) => e.id)).toEqual([
      "search", "annotate", "edit", "sign", "forms", "stamp", "convert", "ocr",
      "redact", "sanitize", "security", "optimize", "compare",
    ]);
  });

  it("replaces an entry of the same id; the old entry's unregister leaves the new one", () => {
    const registry = createRegistry<{ id: string; order: number; label: string }>();
    const listener = vi.fn();
    registry.subscribe(listener);
    const removeOld = registry.register({ id: "search", order: 10, label: "old" });
    const removeNew = registry.register({ id: "search", order: 10, label: "new" });
    expect(registry.list()).toHaveLength(1);
    expect(registry.get("search")?.label).toBe("new");

    const before = registry.list();
    removeOld();
    expect(registry.list()).toBe(before); // nothing changed, same snapshot
    expect(registry.get("search")?.label).toBe("new");
    expect(listener).toHaveBeenCalledTimes(2);

    removeNew();
    expect(registry.list()).toEqual([]);
    expect(listener).toHaveBeenCalledTimes(3);
  });

  it("keeps the list object between changes and replaces it on each change", () => {
    const registry = createRegistry<{ id: string; order: number }>();
    registry.register({ id: "a", order: 1 });
    const first = registry.list();
    expect(registry.list()).toBe(first);
    registry.register({ id: "b", order: 2 });
    expect(registry.list()).not.toBe(first);
    expect(first.map((e) => e.id)).toEqual(["a"]);
  });
});
