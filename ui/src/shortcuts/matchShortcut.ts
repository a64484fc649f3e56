// Keyboard shortcuts written as "mod+shift+a": modifiers first, key last;
// "mod" is Command on the Mac and Control elsewhere.

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

function parse(spec: string): { modifiers: Set<string>; key: string } {
  const lower = spec.toLowerCase();
  // A spec ending in "+" names the plus key: "mod++".
  if (lower === "+" || lower.endsWith("++")) {
    const rest = lower === "+" ? "" : lower.slice(0, -2);
    return { modifiers: new Set(rest ? rest.split("+") : []), key: "+" };
  }
  const parts = lower.split("+");
  const key = parts.pop() ?? "";
  return { modifiers: new Set(parts), key };
}

export function matchShortcut(event: KeyLike, spec: string, isMac: boolean): boolean {
  const { modifiers, key } = parse(spec);
  const platformMod = isMac ? event.metaKey : event.ctrlKey;
  const otherMod = isMac ? event.ctrlKey : event.metaKey;
  const wantsMod = modifiers.has("mod");
  if (wantsMod !== platformMod) return false;
  if (modifiers.has("shift") !== event.shiftKey) return false;
  if (modifiers.has("alt") !== event.altKey) return false;
  if (!wantsMod && otherMod) return false;
  return event.key.toLowerCase() === key;
}

export function modLabel(isMac: boolean): string {
  return isMac ? "⌘" : "Ctrl";
}

/** The shortcut as tooltips show it: "mod+shift+a" becomes "Ctrl+shift+A". */
export function formatShortcut(spec: string, isMac: boolean): string {
  const parts = spec.split("+");
  let last = parts[parts.length - 1];
  if (/^[a-z0-9]$/i.test(last)) last = last.toUpperCase();
  parts[parts.length - 1] = last;
  return parts.map((part, i) => (i < parts.length - 1 && part === "mod" ? modLabel(isMac) : part)).join("+");
}
