import { describe, expect, it } from "vitest";
import { formatShortcut, matchShortcut, type KeyLike } from "./matchShortcut";

const key = (k: string, mods: Partial<Omit<KeyLike, "key">> = {}): KeyLike => ({
  key: k, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods,
});

describe("matchShortcut", () => {
  const cases: [string, KeyLike, boolean, boolean][] = [
    // spec, event, isMac, matches
    ["mod+s", key("s", { metaKey: true }), true, true],
    ["mod+s", key("s", { ctrlKey: true }), false, true],
    ["mod+s", key("s", { ctrlKey: true }), true, false],
    ["mod+s", key("s", { metaKey: true, ctrlKey: true }), true, true],
    ["mod+s", key("S", { ctrlKey: true }), false, true],
    ["mod+s", key("s", { ctrlKey: true, altKey: true }), false, false],
    ["mod+shift+z", key("z", { metaKey: true }), true, false],
    ["mod+z", key("z", { metaKey: true, shiftKey: true }), true, false],
    ["mod+shift+z", key("Z", { metaKey: true, shiftKey: true }), true, true],
    ["mod++", key("+", { ctrlKey: true }), false, true],
    ["mod+shift++", key("+", { ctrlKey: true, shiftKey: true }), false, true],
    ["mod++", key("=", { ctrlKey: true }), false, false],
    ["mod+=", key("=", { ctrlKey: true }), false, true],
    ["f3", key("F3"), false, true],
    ["f3", key("F3", { metaKey: true }), false, false],
    ["escape", key("Escape", { ctrlKey: true }), true, false],
    ["mod+o", key("o"), false, false],
  ];
  it.each(cases)("%s against %j (mac %s) is %s", (spec, event, mac, expected) => {
    expect(matchShortcut(event, spec, mac)).toBe(expected);
  });
});

describe("formatShortcut", () => {
  it.each([
    ["mod+f", true, "⌘+F"],
    ["mod+shift+a", true, "⌘+shift+A"],
    ["mod+e", false, "Ctrl+E"],
    ["mod+1", false, "Ctrl+1"],
    ["mod+=", false, "Ctrl+="],
  ])("%s on mac=%s shows %s", (spec, mac, shown) => {
    expect(formatShortcut(spec, mac)).toBe(shown);
  });
});
