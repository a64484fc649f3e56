// What the page knows about where it runs.

/** True when the desktop shell's script bridge is present in the page. */
export function inShell(): boolean {
  return typeof window !== "undefined" && Boolean((window as any).webkit?.messageHandlers?.quorvane);
}

/** The shell's message handler of that name, absent outside the shell or
 * when the shell did not register it. */
export function shellMessageHandler<Message>(name: string): { postMessage(message: Message): void } | undefined {
  if (typeof window === "undefined") return undefined;
  const webkit = (window as unknown as {
    webkit?: { messageHandlers?: Record<string, { postMessage(message: Message): void }> };
  }).webkit;
  return webkit?.messageHandlers?.[name];
}

/** True on macOS (the user agent names "Mac"). */
export function isMac(): boolean {
  return typeof navigator !== "undefined" && /mac/i.test(navigator.userAgent);
}
