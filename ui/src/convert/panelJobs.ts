// The background jobs of the convert and text-recognition panels: one
// export and one recognition job per tab ("<tab key>:export", ":ocr") and
// the one images-to-PDF job of the interface ("images").
import { showToast } from "../documents/documentStore";
import { COMMON_ERROR_KEYS } from "../tools/errorTexts";
import { createJobRunner, type JobRunOptions } from "../tools/jobRunner";

const PANEL_ERROR_KEYS: Readonly<Record<string, string>> = {
  ...COMMON_ERROR_KEYS,
  OCR_UNAVAILABLE: "ocr.unavailable",
  OCR_LANGUAGE_UNAVAILABLE: "ocr.languageMissing",
  OCR_ENCRYPTED: "ocr.encrypted",
  DOCUMENT_CHANGED: "ocr.changed",
  UNSUPPORTED_IMAGE: "convert.unsupportedImage",
  IMAGE_INVALID: "convert.unsupportedImage",
  IMAGE_TOO_LARGE: "convert.unsupportedImage",
  WRITE_FAILED: "convert.writeFailed",
  SAVE_FAILED: "convert.writeFailed",
};

/** The text key of a failed export, recognition or images-to-PDF job. */
export function jobErrorKey(code: string, failKey: string): string {
  return Object.prototype.hasOwnProperty.call(PANEL_ERROR_KEYS, code) ? PANEL_ERROR_KEYS[code] : failKey;
}

const runner = createJobRunner(jobErrorKey, (key) => showToast(key));

export const PanelJobStore = runner.useStore;
export const IMAGES_JOB_KEY = "images";
export const exportJobKey = (tabKey: string) => `${tabKey}:export`;
export const ocrJobKey = (tabKey: string) => `${tabKey}:ocr`;

/** Starts the job of a key unless one runs; onDone receives the done event. */
export const runPanelJob = <P>(options: JobRunOptions<P>) => runner.run(options);
export const cancelPanelJob = (key: string) => runner.cancel(key);
export const usePanelJob = (key: string) => runner.useJob(key);
