// The background jobs of the tool panels (redaction search and apply,
// comparison and its report, size reduction): one job per tab and kind,
// keyed "<tab key>:redact-find", ":redact-apply", ":compare",
// ":compare-report" or ":optimize".
import { showToast } from "../documents/documentStore";
import { createJobRunner, type StartJob } from "./jobRunner";
import { toolErrorKey } from "./errorTexts";

const runner = createJobRunner(toolErrorKey, (key) => showToast(key));

export const ToolJobStore = runner.useStore;

export type ToolJobKind = "redact-find" | "redact-apply" | "compare" | "compare-report" | "optimize";

export const toolJobKey = (tabKey: string, kind: ToolJobKind) => `${tabKey}:${kind}`;

/**
 * Starts the job of a key unless one runs: onDone receives the "result" of
 * its done event; failures show their text as a toast, except a refused
 * start that `refused` answers true for (the caller shows it at its field).
 */
export function runToolJob<R>(
  key: string,
  start: StartJob<{ result: R }>,
  onDone: (result: R) => void,
  failKey: string,
  refused?: (error: unknown) => boolean,
): Promise<void> {
  return runner.run({ key, start, onDone: (event) => onDone(event.result), failKey, refused });
}

/** Asks the back end to cancel the job of a key once its id is known. */
export const cancelToolJob = (key: string) => runner.cancel(key);

/** The progress entry of a key (for `JobProgress`), or null when no job runs. */
export const useToolJob = (key: string) => runner.useJob(key);
