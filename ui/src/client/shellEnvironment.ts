// What the page knows about where it runs.

/** True when the desktop shell's script bridge is present in the page. */
export function inShell(): boolean {
  return typeof window !== "undefined" && Boolean((window as any).webkit?.messageHandlers?.quorvane);
}

/** True on macOS (the user agent names "Mac"). */
export function isMac(): boolean {
  return typeof navigator !== "undefined" && /mac/i.test(navigator.userAgent);
}
