import { eventChannel, invoke } from "./bridge";

/** Calls a back-end command with its named arguments; rejects with the error value. */
export function call<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke(cmd, args) as Promise<T>;
}

/** Calls a command that replies with raw bytes. */
export function callBytes(cmd: string, args: Record<string, unknown>, into?: Uint8Array): Promise<Uint8Array> {
  return invoke(cmd, args, into ? { into } : {}) as Promise<Uint8Array>;
}

const FINAL_EVENTS = new Set(["done", "failed", "cancelled"]);
const searchChannels = new Map<number, { close(): void }>();

/**
 * Starts a streaming command: the handler receives the call's events in
 * order; the channel closes itself after the final event or when the call
 * is refused. Resolves with the id the command answers.
 */
export async function callStreaming<E extends { type: string }>(
  cmd: string,
  args: Record<string, unknown>,
  onEvent: (event: E) => void,
): Promise<number> {
  let id: number | null = null;
  let finished = false;
  const channel = eventChannel<E>((event) => {
    if (FINAL_EVENTS.has(event.type)) {
      finished = true;
      channel.close();
      if (id !== null) searchChannels.delete(id);
    }
    onEvent(event);
  });
  try {
    id = await call<number>(cmd, { ...args, onEvent: channel });
    // A finished search's channel is closed and forgotten: nothing keeps its handler alive.
    if (cmd === "pdf_search_start" && !finished) searchChannels.set(id, channel);
    return id;
  } catch (error) {
    channel.close();
    throw error;
  }
}

/** A cancelled search sends nothing more: its channel is closed here. */
export function forgetSearchChannel(search: number): void {
  searchChannels.get(search)?.close();
  searchChannels.delete(search);
}
