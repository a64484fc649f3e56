import { FileX } from "lucide-react";
import { useEffect, useState } from "react";
import { pdfRedactHiddenInfo, pdfRedactSanitize } from "../client/commands";
import type { HiddenInfo } from "../client/types";
import { Button } from "../controls/Button";
import { EmptyState } from "../controls/EmptyState";
import { FieldRow } from "../controls/FieldRow";
import { Spinner } from "../controls/Spinner";
import { Switch } from "../controls/Switch";
import { showToast, useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { ToolPanelRegistry } from "../registries";
import { errorCodeOf, toolErrorKey } from "../tools";
import { NOTHING_HIDDEN, presentCategories, sanitizeOptions, type HiddenInfoCategory } from "./hiddenInfo";
import { RemainingNotice } from "./RemainingNotice";

/** The hidden-information report of the tab's document, asked again at every revision; null while it is read. */
function useHiddenInfo(tabKey: string): HiddenInfo | null {
  const doc = useDocumentStore((s) => s.tabs.find((tab) => tab.key === tabKey)?.doc ?? null);
  const current = doc ? `${doc.id}:${doc.revision}` : "";
  const [report, setReport] = useState<{ of: string; info: HiddenInfo } | null>(null);
  useEffect(() => {
    if (!doc) return;
    let live = true;
    pdfRedactHiddenInfo(doc.id).then(
      (info) => live && setReport({ of: current, info }),
      () => live && setReport({ of: current, info: NOTHING_HIDDEN }),
    );
    return () => {
      live = false;
    };
    // The id and revision stand for the document.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [current]);
  return report && report.of === current ? report.info : null;
}

export function SanitizePanel({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const info = useHiddenInfo(tabKey);
  if (!info) {
    return (
      <div className="tool-form tool-loading" aria-busy="true" data-sanitize-panel>
        <Spinner />
      </div>
    );
  }
  const present = presentCategories(info);
  if (present.length === 0) {
    return (
      <div className="tool-form" data-sanitize-panel>
        <EmptyState scene="search" size="sm" title={t("sanitize.none")} />
        <RemainingNotice tabKey={tabKey} leadsToHiddenInformation={false} />
      </div>
    );
  }
  // A fresh report brings fresh switches, all on.
  return <SanitizeForm key={JSON.stringify(info)} tabKey={tabKey} info={info} present={present} />;
}

function SanitizeForm({ tabKey, info, present }: { tabKey: string; info: HiddenInfo; present: HiddenInfoCategory[] }) {
  const { t } = useI18n();
  const [off, setOff] = useState<ReadonlySet<HiddenInfoCategory>>(new Set());
  const [running, setRunning] = useState(false);
  const options = sanitizeOptions(info, off);
  const any = Object.values(options).some(Boolean);
  const label = (category: HiddenInfoCategory) =>
    category === "metadata" ? t("sanitize.metadata") : `${t(`sanitize.${category}`)} · ${info[category]}`;
  const toggle = (category: HiddenInfoCategory, on: boolean) =>
    setOff((previous) => {
      const next = new Set(previous);
      if (on) next.delete(category);
      else next.add(category);
      return next;
    });
  const remove = async () => {
    const doc = useDocumentStore.getState().tabs.find((tab) => tab.key === tabKey)?.doc;
    if (!doc || running || !any) return;
    setRunning(true);
    try {
      const answer = await pdfRedactSanitize(doc.id, options);
      useDocumentStore.getState().applyState(answer.state);
      showToast("sanitize.done");
    } catch (error) {
      showToast(toolErrorKey(errorCodeOf(error), "sanitize.failed"));
    } finally {
      setRunning(false);
    }
  };
  return (
    <div className="tool-form" data-sanitize-panel>
      <section className="tool-form-section">
        {present.map((category) => (
          <FieldRow key={category} label={label(category)}>
            <span data-category={category}>
              <Switch label={label(category)} checked={!off.has(category)} onChange={(on) => toggle(category, on)} />
            </span>
          </FieldRow>
        ))}
      </section>
      <div className="tool-form-actions">
        <Button variant="danger" busy={running} disabled={!any} onClick={() => void remove()}>
          {t("sanitize.remove")}
        </Button>
      </div>
      <RemainingNotice tabKey={tabKey} leadsToHiddenInformation={false} />
    </div>
  );
}

ToolPanelRegistry.register({ id: "sanitize", order: 71, labelKey: "sanitize.title", icon: FileX, Panel: SanitizePanel });
