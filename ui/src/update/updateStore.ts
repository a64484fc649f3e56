// The update's progress through the interface: a silent check 5 s after the
// window chrome first shows and every 6 h after that, the download of an
// available update at once in the background, and the install the window
// chrome's restart control asks for, after the leaving check. The phase
// gate keeps checks, downloads and installs from overlapping.
import { create } from "zustand";
import { updateCheck, updateDownload, updateInstall } from "../client/commands";
import { onUpdateProgress } from "../client/events";
import type { UpdateInfo } from "../client/types";
import { showToast } from "../documents/documentStore";
import { readyToLeave } from "../documents/leaving";

export type UpdatePhase = "idle" | "checking" | "downloading" | "ready" | "installing";

export interface UpdateState {
  /** The last answer of "update_check"; null before the first that succeeded. */
  info: UpdateInfo | null;
  phase: UpdatePhase;
  /** Download progress, 0 to 100. */
  percent: number;
}

export const FIRST_CHECK_MS = 5_000;
export const CHECK_EVERY_MS = 21_600_000;

export const useUpdateStore = create<UpdateState>(() => ({ info: null, phase: "idle", percent: 0 }));
export const UpdateStore = useUpdateStore;

const set = (change: Partial<UpdateState>) => useUpdateStore.setState(change);

/** The whole percent of a download: 0 while the total is unknown, never above 100. */
export function downloadPercent(received: number, total: number | null): number {
  if (!total || total <= 0) return 0;
  return Math.min(100, Math.floor((received / total) * 100));
}

let listening = false;
let periodicStarted = false;

function listenToProgress(): void {
  if (listening) return;
  listening = true;
  void onUpdateProgress(({ received, total }) => set({ percent: downloadPercent(received, total) })).catch(() => {
    listening = false;
  });
}

/**
 * Asks whether a newer version exists and, for an automatic update without a
 * verified download, downloads it. Returns the answer (the current one
 * without asking when a check, download or install is under way or an update
 * is ready), or null after a failed check, which only a non-silent check
 * reports.
 */
export async function check({ silent = false }: { silent?: boolean } = {}): Promise<UpdateInfo | null> {
  const { phase, info } = useUpdateStore.getState();
  if (phase !== "idle") return info;
  set({ phase: "checking" });
  let answer: UpdateInfo;
  try {
    answer = await updateCheck();
  } catch {
    set({ phase: "idle" });
    if (!silent) showToast("update.checkFailed");
    return null;
  }
  set({ info: answer });
  if (!answer.available || !answer.automatic) {
    set({ phase: "idle" });
    return answer;
  }
  if (!answer.ready) {
    listenToProgress();
    set({ phase: "downloading", percent: 0 });
    try {
      await updateDownload();
    } catch {
      // Nothing to show: the next check downloads again.
      set({ phase: "idle", percent: 0 });
      return answer;
    }
  }
  set({ phase: "ready", percent: 100 });
  return answer;
}

/**
 * Installs the available update. Installing ends the application, so it
 * first runs the leaving check that closing the window runs: when the person
 * keeps a changed document open (Cancel), nothing is installed and the
 * update stays as it was. On success the application exits and the new
 * version starts, so this settles only when the install failed or was not
 * attempted.
 */
export async function install(): Promise<void> {
  const { info, phase } = useUpdateStore.getState();
  if (!info?.available) return;
  if (info.automatic && phase !== "ready") return;
  if (!info.automatic && phase !== "idle") return;
  if (info.automatic) set({ phase: "installing" });
  if (!(await readyToLeave())) {
    set({ phase });
    return;
  }
  try {
    await updateInstall();
  } catch {
    set({ phase: info.automatic ? "ready" : "idle" });
    showToast("update.failed");
  }
}

/** Starts, once per page, the silent check after 5 s and then every 6 h. */
export function startPeriodicCheck(): void {
  if (periodicStarted) return;
  periodicStarted = true;
  setTimeout(() => {
    void check({ silent: true });
    setInterval(() => void check({ silent: true }), CHECK_EVERY_MS);
  }, FIRST_CHECK_MS);
}
