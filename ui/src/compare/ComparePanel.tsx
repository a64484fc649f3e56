import { GitCompare } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { pdfCompareStart } from "../client/commands";
import { openDialog } from "../client/shellOps";
import type { CompareResult } from "../client/types";
import { Button } from "../controls/Button";
import { FieldRow } from "../controls/FieldRow";
import { JobProgress } from "../controls/JobProgress";
import { SelectMenu } from "../controls/SelectMenu";
import { Switch } from "../controls/Switch";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { ToolPanelRegistry, useViewStore } from "../registries";
import { cancelToolJob, runToolJob, toolJobKey, ToolJobStore, useToolJob } from "../tools";
import { samePath } from "../util/paths";
import { countByKind, KIND_COLOURS, setComparison, useCompareStore } from "./compareStore";

export const COMPARE_ID = "compare";

/** Shows the comparison view of a tab (never closes it, unlike the store's toggle). */
export function showCompareView(tabKey: string): void {
  const views = useViewStore.getState();
  if (views.byTab[tabKey] !== COMPARE_ID) views.toggle(tabKey, COMPARE_ID);
}

/** Compares the tab's document with another's and opens the view on the result. */
export async function startComparison(tabKey: string, otherKey: string, visual: boolean): Promise<void> {
  const tabs = useDocumentStore.getState().tabs;
  const a = tabs.find((tab) => tab.key === tabKey)?.doc.id;
  const b = tabs.find((tab) => tab.key === otherKey)?.doc.id;
  if (a === undefined || b === undefined) return;
  await runToolJob<CompareResult>(
    toolJobKey(tabKey, "compare"),
    (onEvent) => pdfCompareStart(a, b, { visual }, onEvent),
    (result) => {
      setComparison(tabKey, {
        b: otherKey,
        docA: a,
        docB: b,
        result,
        current: result.changes.length > 0 ? 0 : null,
        overlay: false,
      });
      showCompareView(tabKey);
    },
    "compare.failed",
  );
}

/** Opens one PDF for the comparison and answers its tab's key (an existing tab when already open). */
async function openOther(tabKey: string): Promise<string | null> {
  const [path] = await openDialog({ multiple: false, directory: false, filters: [{ name: "PDF", extensions: ["pdf"] }] });
  if (path === undefined) return null;
  const store = useDocumentStore.getState();
  const before = new Set(store.tabs.map((tab) => tab.key));
  await store.openPaths([path]);
  const tabs = useDocumentStore.getState().tabs;
  const opened =
    tabs.find((tab) => !before.has(tab.key)) ?? tabs.find((tab) => tab.doc.path !== null && samePath(tab.doc.path, path));
  useDocumentStore.getState().activate(tabKey);
  return opened && opened.key !== tabKey ? opened.key : null;
}

/** How often the progress row redraws while the job counts its pages. */
const PROGRESS_INTERVAL_MS = 250;

/**
 * The job's progress row. The count redraws a few times a second rather than
 * once per page: each redraw is a frame the web view composes, and those
 * frames took processor time from the comparison itself.
 */
function CompareProgress({ jobKey }: { jobKey: string }) {
  const job = useToolJob(jobKey);
  const [shown, setShown] = useState({ done: 0, total: 0 });
  const last = useRef(0);
  const done = job?.done ?? 0;
  const total = job?.total ?? 0;
  useEffect(() => {
    const show = () => {
      last.current = performance.now();
      setShown({ done, total });
    };
    const wait = last.current + PROGRESS_INTERVAL_MS - performance.now();
    if (wait <= 0) return show();
    const timer = setTimeout(show, wait);
    return () => clearTimeout(timer);
  }, [done, total]);
  return job && <JobProgress job={{ ...job, ...shown }} onCancel={() => cancelToolJob(jobKey)} />;
}

export function ComparePanel({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const tabs = useDocumentStore((s) => s.tabs);
  const comparison = useCompareStore((s) => s.byTab[tabKey]);
  const [picked, setPicked] = useState<string | null>(null);
  const [visual, setVisual] = useState(true);
  const key = toolJobKey(tabKey, "compare");
  // Only whether the job runs: its progress redraws the progress row alone, not the whole panel.
  const running = ToolJobStore((s) => Object.prototype.hasOwnProperty.call(s.jobs, key));
  const others = tabs.filter((tab) => tab.key !== tabKey);
  const other = others.find((tab) => tab.key === picked) ?? others[0] ?? null;

  const run = () => {
    if (running || !other) return;
    void startComparison(tabKey, other.key, visual);
  };
  const counts = comparison ? countByKind(comparison.result.changes) : [];

  return (
    <div className="tool-form" data-panel="compare" data-compare-panel>
      <section className="tool-form-section">
        <FieldRow label={t("compare.with")}>
          {other ? (
            <SelectMenu
              label={t("compare.with")}
              value={other.key}
              choices={others.map((tab) => ({ value: tab.key, label: tab.doc.name }))}
              onChange={(value) => setPicked(String(value))}
            />
          ) : (
            <span className="compare-no-other" data-compare-no-other>
              {t("compare.noOther")}
            </span>
          )}
        </FieldRow>
        <div className="tool-form-actions">
          <Button onClick={() => void openOther(tabKey).then((opened) => opened && setPicked(opened))}>
            {t("compare.openFile")}
          </Button>
        </div>
        <FieldRow label={t("compare.visual")}>
          <Switch label={t("compare.visual")} checked={visual} onChange={setVisual} />
        </FieldRow>
      </section>
      <div className="tool-form-actions">
        <Button variant="primary" busy={running} disabled={!other} onClick={run}>
          {t("compare.run")}
        </Button>
      </div>
      {running && <CompareProgress jobKey={key} />}
      {comparison && (
        <section className="tool-form-section" data-compare-summary>
          <hr className="tool-separator" />
          {counts.length === 0 ? (
            <FieldRow label={t("compare.differences")}>
              <span data-kind-count="none">0</span>
            </FieldRow>
          ) : (
            counts.map(([kind, count]) => (
              <FieldRow key={kind} label={t(`compare.kind.${kind}`)}>
                <span className="compare-count" data-kind-count={kind}>
                  <span className="compare-dot" style={{ background: KIND_COLOURS[kind] }} aria-hidden="true" />
                  {count}
                </span>
              </FieldRow>
            ))
          )}
          <div className="tool-form-actions">
            <Button onClick={() => showCompareView(tabKey)}>{t("compare.show")}</Button>
          </div>
        </section>
      )}
    </div>
  );
}

ToolPanelRegistry.register({ id: COMPARE_ID, order: 74, labelKey: "compare.title", icon: GitCompare, Panel: ComparePanel });
