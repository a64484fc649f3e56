// When the shell traces its start-up (QV_STARTUP_TRACE=1) it listens on the
// message handler "startupTrace", and the page tells it, in wall-clock
// milliseconds, when its navigation began, when the interface script ran and
// when the first screen was painted. In a normal run the handler does not
// exist and nothing is sent.

import { shellMessageHandler } from "../client/shellEnvironment";

const scriptRanAt = performance.timeOrigin + performance.now();

function traceHandler() {
  return shellMessageHandler<[string, number]>("startupTrace");
}

export function reportFirstScreenPainted(paintedAt: number): void {
  const handler = traceHandler();
  if (!handler) return;
  handler.postMessage(["page-navigation", performance.timeOrigin]);
  handler.postMessage(["page-script", scriptRanAt]);
  handler.postMessage(["home-painted", paintedAt]);
}
