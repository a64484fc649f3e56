// The shell keeps its window hidden until the first screen is in the
// document, so that the window appears with it rather than blank. A hidden
// window draws no animation frames, so this watches the document itself and
// tells the shell through the message handler "firstScreen" (absent outside
// the shell).

import { shellMessageHandler } from "./shellEnvironment";

function revealHandler() {
  return shellMessageHandler<null>("firstScreen");
}

/** Tells the shell once an element matching `selector` is in the document. */
export function revealWindowWhenPresent(selector: string): void {
  const handler = revealHandler();
  if (!handler) return;
  const found = () => document.querySelector(selector) !== null;
  if (found()) {
    handler.postMessage(null);
    return;
  }
  const observer = new MutationObserver(() => {
    if (!found()) return;
    observer.disconnect();
    handler.postMessage(null);
  });
  observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["data-home", "class"] });
}
