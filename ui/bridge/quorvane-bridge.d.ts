// Types of the page-side bridge module (quorvane-bridge.js) for the interface.

export function invoke(cmd: string, args?: Record<string, unknown>, options?: { into?: Uint8Array }): Promise<unknown>;
export function shell(operation: string, args?: Record<string, unknown>): Promise<unknown>;

export class Channel<T = unknown> {
  constructor(onMessage: (message: T) => void);
  readonly id: number;
  close(): void;
  toJSON(): { __channel: number };
}
export function eventChannel<T = unknown>(onMessage: (message: T) => void): Channel<T>;

export interface BridgeEvent<P = unknown> {
  event: string;
  payload: P;
}
export function listen<P = unknown>(event: string, handler: (event: BridgeEvent<P>) => void): Promise<() => void>;

export interface DialogFilter {
  name: string;
  extensions: string[];
}
export const dialog: {
  open(options?: {
    multiple?: boolean;
    directory?: boolean;
    filters?: DialogFilter[];
    defaultPath?: string;
    title?: string;
  }): Promise<string | string[] | null>;
  save(options?: { defaultPath?: string; filters?: DialogFilter[]; title?: string }): Promise<string | null>;
  message(message: string, options?: Record<string, unknown>): Promise<boolean>;
  confirm(message: string, options?: Record<string, unknown>): Promise<boolean>;
};

export function openUrl(url: string): Promise<void>;

export interface CloseRequestEvent {
  preventDefault(): void;
}
export const appWindow: {
  setTitle(title: string): Promise<void>;
  title(): Promise<string>;
  isFullscreen(): Promise<boolean>;
  setFullscreen(value: boolean): Promise<void>;
  isMaximized(): Promise<boolean>;
  toggleMaximize(): Promise<void>;
  minimize(): Promise<void>;
  startDragging(): Promise<void>;
  innerSize(): Promise<{ width: number; height: number }>;
  close(): Promise<void>;
  destroy(): Promise<void>;
  onDragDropEvent(
    handler: (
      event:
        | { type: "enter"; position: { x: number; y: number } }
        | { type: "drop"; paths: string[]; position: { x: number; y: number } }
        | { type: "leave" },
    ) => void,
  ): Promise<() => void>;
  onCloseRequested(handler: (event: CloseRequestEvent) => void | Promise<void>): Promise<() => void>;
};

export function automationCall(hook: string, args?: Record<string, unknown>, options?: { into?: Uint8Array }): Promise<unknown>;
