// The one door to the desktop shell: everything else in the interface goes
// through the client modules built on this.
export { invoke, shell, eventChannel, listen, dialog, openUrl, appWindow, Channel } from "../../bridge/quorvane-bridge.js";
export type { BridgeEvent, DialogFilter, CloseRequestEvent } from "../../bridge/quorvane-bridge.js";
