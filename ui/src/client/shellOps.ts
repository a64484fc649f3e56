// The shell operations the interface uses besides commands. A failed dialog
// counts as a cancelled one everywhere.
import { appWindow, dialog, openUrl, type DialogFilter } from "./bridge";

export async function openDialog(options: {
  multiple?: boolean;
  directory?: boolean;
  filters?: DialogFilter[];
}): Promise<string[]> {
  try {
    const chosen = await dialog.open(options);
    if (chosen === null || chosen === undefined) return [];
    return Array.isArray(chosen) ? chosen : [chosen];
  } catch {
    return [];
  }
}

export async function saveDialog(options: { defaultPath?: string; filters?: DialogFilter[] }): Promise<string | null> {
  try {
    return (await dialog.save(options)) ?? null;
  } catch {
    return null;
  }
}

/** A native message box with OK and Cancel, optionally titled and of a kind; true when OK was chosen. */
export async function confirmDialog(
  message: string,
  okLabel: string,
  cancelLabel: string,
  options: { title?: string; kind?: "info" | "warning" | "error" } = {},
): Promise<boolean> {
  try {
    return Boolean(await dialog.message(message, { ...options, okLabel, cancelLabel }));
  } catch {
    return false;
  }
}

export async function openExternal(url: string): Promise<void> {
  try {
    await openUrl(url);
  } catch {
    // The opener refuses addresses other than http, https and mailto.
  }
}

export const currentWindow = {
  setTitle: (title: string) => appWindow.setTitle(title),
  isFullscreen: () => appWindow.isFullscreen(),
  setFullscreen: (value: boolean) => appWindow.setFullscreen(value),
  isMaximized: () => appWindow.isMaximized(),
  toggleMaximize: () => appWindow.toggleMaximize(),
  minimize: () => appWindow.minimize(),
  startDragging: () => appWindow.startDragging(),
  close: () => appWindow.close(),
  destroy: () => appWindow.destroy(),
  onCloseRequested: appWindow.onCloseRequested,
};
