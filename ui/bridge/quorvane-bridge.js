// The page side of the desktop shell's bridge: back-end commands, raw-byte
// replies, per-call channels, named events and the shell's own operations
// (dialogs, URL opener, window). The interface imports this module; nothing
// else in the page talks to the shell.
//
//   import { invoke, eventChannel, listen, dialog, openUrl, appWindow } from "./quorvane-bridge.js";
//
// Every call returns a promise that resolves with the reply and rejects with
// exactly the error value the shell sent: a CommandError object
// {code, message}, or a plain text (the shell's own argument errors, refused
// shell operations, "print_window").

const handler = () => window.webkit?.messageHandlers?.quorvane;

let nextChannelId = 1;
const channels = new Map();
const listeners = new Map();
const waitingBytes = new Map();

async function post(message, into) {
  const bridge = handler();
  if (!bridge) throw "the desktop shell is not available";
  let envelope;
  try {
    envelope = await bridge.postMessage(JSON.stringify(message));
  } catch (error) {
    throw String(error?.message ?? error);
  }
  if (!envelope || typeof envelope !== "object") throw "malformed reply from the desktop shell";
  if (!envelope.ok) throw envelope.error;
  if (envelope.bytes) return takeBytes(envelope.bytes.token, into);
  return envelope.value;
}

// Raw replies wait in the web process until claimed: copied into `into`
// (a Uint8Array the caller reuses) when it is large enough, else into a new
// Uint8Array. Resolves with a Uint8Array of exactly the reply's length.
function takeBytes(token, into) {
  const native = window.__quorvaneNative;
  if (!native) return Promise.reject("raw replies are not available in this page");
  return new Promise((resolve, reject) => {
    const attempt = () => {
      let taken;
      try {
        taken = native.take(token, into ?? null);
      } catch (error) {
        reject(String(error?.message ?? error));
        return true;
      }
      if (taken === null) return false;
      resolve(typeof taken === "number" ? into.subarray(0, taken) : taken);
      return true;
    };
    if (!attempt()) waitingBytes.set(token, attempt);
  });
}

window.__quorvaneBytesArrived = (token) => {
  const attempt = waitingBytes.get(token);
  if (attempt) {
    waitingBytes.delete(token);
    attempt();
  }
};

function receive(batch) {
  for (const item of batch) {
    if ("channel" in item) {
      const channel = channels.get(item.channel);
      if (channel) callSafely(channel, item.message);
    } else {
      for (const listener of [...(listeners.get(item.event) ?? [])]) {
        callSafely(listener, { event: item.event, payload: item.payload });
      }
    }
  }
}

function callSafely(fn, value) {
  try {
    fn(value);
  } catch (error) {
    console.error(error);
  }
}

// Deliveries that arrived before this module loaded come first, in order.
{
  const queued = window.__quorvaneQueued ?? [];
  window.__quorvaneReceive = receive;
  receive(queued.splice(0));
}

/**
 * Calls a back-end command. Raw-byte replies ("pdf_render") resolve with a
 * Uint8Array; pass options.into to receive them in a buffer you reuse.
 */
export function invoke(cmd, args = {}, options = {}) {
  return post({ cmd, args }, options.into);
}

/** Calls one of the shell's own operations, e.g. "plugin:window|set_title". */
export function shell(operation, args = {}) {
  return post({ shell: operation, args });
}

/**
 * A per-call channel: pass it as the "onEvent" argument; its handler gets the
 * events of that call in the order they were sent. close() stops delivery.
 */
export class Channel {
  constructor(onMessage) {
    this.id = nextChannelId++;
    channels.set(this.id, onMessage);
  }
  close() {
    channels.delete(this.id);
  }
  toJSON() {
    return { __channel: this.id };
  }
}

export function eventChannel(onMessage) {
  return new Channel(onMessage);
}

/**
 * Listens to a named event of the back end ("pdf://opened-files"). The
 * handler receives {event, payload}. Resolves with the function that stops
 * listening.
 */
export async function listen(event, handlerFn) {
  if (!listeners.has(event)) listeners.set(event, new Set());
  const entry = (value) => handlerFn(value);
  listeners.get(event).add(entry);
  return () => {
    listeners.get(event)?.delete(entry);
  };
}

export const dialog = {
  /** {multiple, directory, filters: [{name, extensions}], defaultPath, title} -> null | path | [paths] */
  open: (options = {}) => shell("plugin:dialog|open", options),
  /** {defaultPath, filters, title} -> null | path */
  save: (options = {}) => shell("plugin:dialog|save", options),
  /** A native message box with plain text; resolves true when OK was chosen. */
  message: (message, options = {}) => shell("plugin:dialog|message", { message, ...options }),
  /** OK and Cancel. */
  confirm: (message, options = {}) =>
    shell("plugin:dialog|message", { message, okLabel: "OK", cancelLabel: "Cancel", ...options }),
};

/** Opens an http, https or mailto URL with the system; others are refused. */
export function openUrl(url) {
  return shell("plugin:opener|open_url", { url });
}

const closeHandlers = new Set();
let closeListening = false;

listen("window://close-requested", async () => {
  let prevented = false;
  const event = { preventDefault: () => (prevented = true) };
  for (const closeHandler of [...closeHandlers]) {
    try {
      await closeHandler(event);
    } catch (error) {
      console.error(error);
    }
  }
  if (!prevented) await shell("plugin:window|destroy");
});

export const appWindow = {
  setTitle: (title) => shell("plugin:window|set_title", { title }),
  title: () => shell("plugin:window|title"),
  isFullscreen: () => shell("plugin:window|is_fullscreen"),
  setFullscreen: (value) => shell("plugin:window|set_fullscreen", { value }),
  isMaximized: () => shell("plugin:window|is_maximized"),
  toggleMaximize: () => shell("plugin:window|toggle_maximize"),
  minimize: () => shell("plugin:window|minimize"),
  startDragging: () => shell("plugin:window|start_dragging"),
  innerSize: () => shell("plugin:window|inner_size"),
  close: () => shell("plugin:window|close"),
  destroy: () => shell("plugin:window|destroy"),
  /**
   * Files dragged from the desktop over the window: the handler receives
   * {type: "enter", position}, {type: "drop", paths, position} (local paths in
   * drop order) or {type: "leave"}; positions {x, y} are in CSS pixels.
   * Resolves with the function that stops listening.
   */
  async onDragDropEvent(dragHandler) {
    const stops = await Promise.all(
      ["enter", "drop", "leave"].map((type) =>
        listen(`window://drag-${type}`, ({ payload }) => dragHandler({ type, ...(payload ?? {}) })),
      ),
    );
    return () => stops.forEach((stop) => stop());
  },
  /**
   * The handler runs when the user closes the window; calling
   * event.preventDefault() keeps it open. Resolves with the remover.
   */
  async onCloseRequested(closeHandler) {
    closeHandlers.add(closeHandler);
    if (!closeListening) {
      closeListening = true;
      await shell("plugin:event|listen", { event: "window://close-requested" });
    }
    return () => closeHandlers.delete(closeHandler);
  },
};

/**
 * Test and benchmark hooks, answered only by a shell started with
 * --automation (see the shell's automation_hooks.h).
 */
export function automationCall(hook, args = {}, options = {}) {
  return post({ automation: hook, args }, options.into);
}
