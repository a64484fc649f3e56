// One runner for the back end's background jobs, shared by the tool panels
// and the convert and text-recognition panels: each keeps its own store of
// progress entries, one entry per job key, and its own error texts.
import { create, type StoreApi, type UseBoundStore } from "zustand";
import { pdfJobCancel } from "../client/commands";
import { errorCodeOf } from "../client/errors";
import type { JobEvent, JobId } from "../client/types";
import type { JobProgressState } from "../controls/JobProgress";

export type JobEntry = JobProgressState;

export interface JobStoreState {
  jobs: Readonly<Record<string, JobEntry>>;
}

/** Starts a job: sends its "_start" command with the handler as its channel and resolves with the job id. */
export type StartJob<P> = (onEvent: (event: JobEvent<P>) => void) => Promise<JobId>;

/** The "done" event of a job whose done payload is P. */
export type DoneEvent<P> = { type: "done" } & P;

export interface JobRunOptions<P> {
  key: string;
  start: StartJob<P>;
  /** Receives the "done" event. */
  onDone(event: DoneEvent<P>): void;
  /** The text key shown for a failure whose code has no text of its own. */
  failKey: string;
  /**
   * Sees a start the back end refused; answers true when the caller shows
   * it itself (at a field), so no toast shows.
   */
  refused?(error: unknown): boolean;
}

export interface JobRunner {
  useStore: UseBoundStore<StoreApi<JobStoreState>>;
  run<P>(options: JobRunOptions<P>): Promise<void>;
  cancel(key: string): void;
  /** The entry of a key, or null; redraws when that entry changes. */
  useJob(key: string): JobEntry | null;
}

// Every runner built, so that leaving the program can reach all their jobs.
const runners: { useStore: JobRunner["useStore"]; cancelAll(): void }[] = [];

/** Whether a job of any runner has not sent its final event yet. */
export function anyJobRunning(): boolean {
  return runners.some(({ useStore }) => Object.keys(useStore.getState().jobs).length > 0);
}

/**
 * Cancels every job of every runner, also those whose id has not arrived
 * yet, and settles once each has sent its final event, so that its own
 * clean-up (an export's cancel removes the files it wrote) is done.
 */
export function cancelAllJobs(): Promise<void> {
  return Promise.all(
    runners.map(({ useStore, cancelAll }) => {
      cancelAll();
      return new Promise<void>((resolve) => {
        const ended = () => Object.keys(useStore.getState().jobs).length === 0;
        if (ended()) return resolve();
        const stop = useStore.subscribe(() => {
          if (!ended()) return;
          stop();
          resolve();
        });
      });
    }),
  ).then(() => undefined);
}

/**
 * Builds a job store with its runner. errorKey turns a failure code and the
 * caller's failure key into the text key to show; showError shows it.
 */
export function createJobRunner(
  errorKey: (code: string, failKey: string) => string,
  showError: (key: string) => void,
): JobRunner {
  const useStore = create<JobStoreState>(() => ({ jobs: {} }));
  const entryOf = (key: string): JobEntry | undefined =>
    Object.prototype.hasOwnProperty.call(useStore.getState().jobs, key) ? useStore.getState().jobs[key] : undefined;

  // Every change writes a new map, so a panel subscribed to its key redraws.
  const put = (key: string, entry: JobEntry) => useStore.setState((s) => ({ jobs: { ...s.jobs, [key]: entry } }));
  const remove = (key: string) =>
    useStore.setState((s) => {
      if (!Object.prototype.hasOwnProperty.call(s.jobs, key)) return s;
      const jobs = { ...s.jobs };
      delete jobs[key];
      return { jobs };
    });

  async function run<P>({ key, start, onDone, failKey, refused }: JobRunOptions<P>): Promise<void> {
    if (entryOf(key)) return;
    put(key, { id: null, done: 0, total: 0, cancelling: false });
    // Cleared by the job's final event, so a late id never brings it back.
    let running = true;
    const onEvent = (event: JobEvent<P>) => {
      const tagged = event as { type: string; done?: number; total?: number };
      if (tagged.type === "progress") {
        const entry = entryOf(key);
        if (running && entry) put(key, { ...entry, done: tagged.done ?? 0, total: tagged.total ?? 0 });
        return;
      }
      running = false;
      remove(key);
      if (tagged.type === "done") onDone(event as DoneEvent<P>);
      else if (tagged.type === "failed") showError(errorKey(errorCodeOf(event), failKey));
    };
    let id: JobId;
    try {
      id = await start(onEvent);
    } catch (error) {
      running = false;
      remove(key);
      if (!refused?.(error)) showError(errorKey(errorCodeOf(error), failKey));
      return;
    }
    const entry = entryOf(key);
    if (running && entry) put(key, { ...entry, id });
    // Cancelled by cancelAll before its id was known.
    if (running && entry?.cancelling) void pdfJobCancel(id).catch(() => undefined);
  }

  function cancel(key: string): void {
    const entry = entryOf(key);
    if (!entry || entry.id === null || entry.cancelling) return;
    put(key, { ...entry, cancelling: true });
    // The entry stays until the job's own final event removes it.
    void pdfJobCancel(entry.id).catch(() => undefined);
  }

  function cancelAll(): void {
    for (const [key, entry] of Object.entries(useStore.getState().jobs)) {
      // A job without its id yet is asked as soon as the id arrives.
      if (entry.id === null && !entry.cancelling) put(key, { ...entry, cancelling: true });
      else cancel(key);
    }
  }

  function useJob(key: string): JobEntry | null {
    return useStore((s) => (Object.prototype.hasOwnProperty.call(s.jobs, key) ? s.jobs[key] : null));
  }

  runners.push({ useStore, cancelAll });
  return { useStore, run, cancel, useJob };
}
