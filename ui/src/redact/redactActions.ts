// What the redaction panel asks of the back end: finding marks, the analysis
// of the marked pages and the apply job. Success is reported only from the
// apply job's own done event; a failure leaves every mark where it was.
import { pdfRedactAnalyze, pdfRedactApplyStart, pdfRedactFindStart } from "../client/commands";
import type { Mark, RedactResult } from "../client/types";
import { showToast, useDocumentStore } from "../documents/documentStore";
import { errorCodeOf, runToolJob, toolErrorKey, toolJobKey } from "../tools";
import {
  analysisMarks,
  applyMarks,
  applyOptions,
  findQuery,
  markTexts,
  unchosenRasterPages,
  type CoverSettings,
  type FindPreset,
  type PageAnalysis,
} from "./redactPlan";
import { addMarks, marksOf, removeMarks } from "./redactionStore";
import { noteRemaining } from "./remainingText";

const docOf = (tabKey: string) => useDocumentStore.getState().tabs.find((tab) => tab.key === tabKey)?.doc ?? null;

/**
 * Finds text, expression matches and presets and marks them. An expression
 * the back end refuses starts nothing: `onPatternRefused` shows it at the field.
 */
export function startFind(
  tabKey: string,
  search: { text: string; pattern: string; presets: readonly FindPreset[] },
  onPatternRefused: () => void,
): Promise<void> {
  const doc = docOf(tabKey);
  if (!doc) return Promise.resolve();
  const query = findQuery(search.text, search.pattern, search.presets);
  // The back end stops collecting past its limit and says so beside the result.
  let truncated = false;
  return runToolJob<Mark[]>(
    toolJobKey(tabKey, "redact-find"),
    (onEvent) =>
      pdfRedactFindStart(doc.id, query, (event) => {
        if (event.type === "done") truncated = (event as { truncated?: unknown }).truncated === true;
        onEvent(event);
      }),
    (found) => {
      const added = addMarks(tabKey, found);
      if (truncated) showToast("redact.truncated", { count: found.length });
      else if (added > 0) showToast(added === 1 ? "redact.found_one" : "redact.found_other", { count: added });
      else showToast("redact.foundNone");
    },
    "redact.findFailed",
    (error) => {
      if (errorCodeOf(error) !== "INVALID_PATTERN") return false;
      onPatternRefused();
      return true;
    },
  );
}

/** The marked pages that need a choice; null when the analysis failed (its text is shown). */
export async function analyseMarks(tabKey: string): Promise<PageAnalysis[] | null> {
  const doc = docOf(tabKey);
  if (!doc) return null;
  try {
    return await pdfRedactAnalyze(doc.id, analysisMarks(marksOf(tabKey)));
  } catch (error) {
    showToast(toolErrorKey(errorCodeOf(error), "redact.failed"));
    return null;
  }
}

/**
 * Applies every mark of the tab, rasterising the chosen pages. On success the
 * document's new state is applied and the marks that were sent are removed;
 * pages the back end replaced with images on its own are named. Where the
 * redacted text still occurs outside page content is kept for the tab
 * (remainingText.ts), and then the redaction is no plain success.
 */
export function startApply(tabKey: string, cover: CoverSettings, rasterize: readonly number[]): Promise<void> {
  const doc = docOf(tabKey);
  if (!doc) return Promise.resolve();
  const marks = marksOf(tabKey);
  const sent = marks.map((mark) => mark.id);
  const options = applyOptions(cover, rasterize);
  return runToolJob<RedactResult>(
    toolJobKey(tabKey, "redact-apply"),
    (onEvent) => pdfRedactApplyStart(doc.id, applyMarks(marks), options, onEvent),
    (result) => {
      useDocumentStore.getState().applyState(result.state);
      removeMarks(tabKey, sent);
      const pages = unchosenRasterPages(result, options.rasterize ?? []);
      const remaining = result.remaining ?? [];
      noteRemaining(tabKey, markTexts(marks), remaining, result.state.revision);
      if (pages !== null) showToast("redact.doneRaster", { pages });
      else if (remaining.length > 0) showToast("redact.doneRemaining");
      else showToast("redact.done");
    },
    "redact.failed",
  );
}
