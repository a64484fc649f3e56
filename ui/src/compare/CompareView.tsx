import { ChevronDown, ChevronUp, FileDown, GitCompare, Layers, X } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Change } from "../client/types";
import { Button } from "../controls/Button";
import { IconButton } from "../controls/IconButton";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { FullViewRegistry, useViewStore } from "../registries";
import { toolJobKey, useToolJob } from "../tools";
import { CompareColumn } from "./CompareColumn";
import { alignedScrollTop, changeScrollTop, createColumnSync, layoutColumn, type Side } from "./compareLayout";
import { exportReport } from "./compareReport";
import { KIND_COLOURS, nextChange, previousChange, updateComparison, useCompareStore } from "./compareStore";
import { COMPARE_ID } from "./ComparePanel";

const MIN_COLUMN_WIDTH = 120;

/** Both documents side by side with the differences boxed, their list, and the report. */
export function CompareView({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const comparison = useCompareStore((s) => s.byTab[tabKey]);
  const tabA = useDocumentStore((s) => s.tabs.find((tab) => tab.key === tabKey));
  const tabB = useDocumentStore((s) => s.tabs.find((tab) => tab.key === comparison?.b));
  const close = () => useViewStore.getState().close(tabKey);
  if (!comparison || !tabA || !tabB) {
    return (
      <div className="compare-view compare-view-empty" data-compare-view="empty">
        <Button onClick={close}>{t("common.close")}</Button>
      </div>
    );
  }
  return <CompareSides tabKey={tabKey} />;
}

function CompareSides({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const comparison = useCompareStore((s) => s.byTab[tabKey])!;
  const docA = useDocumentStore((s) => s.tabs.find((tab) => tab.key === tabKey))!.doc;
  const docB = useDocumentStore((s) => s.tabs.find((tab) => tab.key === comparison.b))!.doc;
  const reportJob = useToolJob(toolJobKey(tabKey, "compare-report"));
  const scrollA = useRef<HTMLDivElement>(null);
  const scrollB = useRef<HTMLDivElement>(null);
  const sync = useRef(createColumnSync());
  // 400 until column A is measured.
  const [width, setWidth] = useState<number | null>(null);

  useLayoutEffect(() => {
    const element = scrollA.current;
    if (!element) return;
    const measure = () => setWidth(Math.max(MIN_COLUMN_WIDTH, element.clientWidth));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const columnWidth = width ?? 400;
  const layoutA = useMemo(() => layoutColumn(docA.pageSizes, columnWidth), [docA.pageSizes, columnWidth]);
  const layoutB = useMemo(() => layoutColumn(docB.pageSizes, columnWidth), [docB.pageSizes, columnWidth]);
  const { changes, pairs } = comparison.result;
  const count = changes.length;
  const current = comparison.current;

  const onScroll = useCallback(
    (side: Side) => {
      const from = side === "a" ? scrollA.current : scrollB.current;
      const to = side === "a" ? scrollB.current : scrollA.current;
      if (!from || !to) return;
      const target = sync.current.scrolled(side, from.scrollTop, to.scrollTop, to.scrollHeight - to.clientHeight, () =>
        side === "a"
          ? alignedScrollTop(layoutA, layoutB, pairs, "a", from.scrollTop)
          : alignedScrollTop(layoutB, layoutA, pairs, "b", from.scrollTop),
      );
      if (target !== null) to.scrollTop = target;
    },
    [layoutA, layoutB, pairs],
  );

  // Both columns move to the change; neither then pulls the other away from it.
  const goTo = useCallback(
    (index: number | null) => {
      if (index === null) return;
      updateComparison(tabKey, { current: index });
      const change = changes[index];
      const moves: [Side, HTMLDivElement | null, number | null, Change["rectsA"], typeof layoutA][] = [
        ["a", scrollA.current, change.pageA, change.rectsA, layoutA],
        ["b", scrollB.current, change.pageB, change.rectsB, layoutB],
      ];
      for (const [side, element, page, rects, layout] of moves) {
        if (!element || page === null) continue;
        const max = Math.max(0, element.scrollHeight - element.clientHeight);
        const top = Math.min(max, changeScrollTop(layout, page, rects[0], element.clientHeight));
        if (Math.abs(element.scrollTop - top) <= 1) continue;
        sync.current.expect(side, top);
        element.scrollTop = top;
      }
    },
    [tabKey, changes, layoutA, layoutB],
  );

  // The selected change is in sight when the view opens (once the columns know their width).
  const shown = useRef(false);
  useEffect(() => {
    if (shown.current || width === null) return;
    shown.current = true;
    goTo(current);
  }, [width]);

  const counter = count === 0 ? "0" : `${(current ?? 0) + 1} / ${count}`;

  return (
    <div className="compare-view" data-compare-view>
      <div className="compare-toolbar" role="toolbar" aria-label={t("compare.title")}>
        <IconButton icon={ChevronUp} label={t("compare.prev")} disabled={count === 0} onClick={() => goTo(previousChange(current, count))} />
        <IconButton icon={ChevronDown} label={t("compare.next")} disabled={count === 0} onClick={() => goTo(nextChange(current, count))} />
        <span className="compare-counter" data-compare-counter aria-live="polite">
          {counter}
        </span>
        <span className="compare-spacer" />
        <IconButton
          icon={Layers}
          label={t("compare.overlay")}
          active={comparison.overlay}
          onClick={() => updateComparison(tabKey, { overlay: !comparison.overlay })}
        />
        <IconButton
          icon={FileDown}
          label={t("compare.report")}
          busy={reportJob !== null}
          onClick={() => void exportReport(tabKey, t)}
        />
        <IconButton icon={X} label={t("common.close")} onClick={() => useViewStore.getState().close(tabKey)} />
      </div>
      <div className="compare-body">
        <CompareColumn
          side="a"
          doc={docA}
          comparison={comparison}
          layout={layoutA}
          width={columnWidth}
          scrollRef={scrollA}
          onScroll={onScroll}
          label={`${t("compare.original")} · ${docA.name}`}
        />
        <CompareColumn
          side="b"
          doc={docB}
          comparison={comparison}
          layout={layoutB}
          width={columnWidth}
          scrollRef={scrollB}
          onScroll={onScroll}
          label={`${t("compare.revised")} · ${docB.name}`}
        />
        <ChangeList changes={changes} current={current} onPick={goTo} />
      </div>
    </div>
  );
}

const STRUCK: ReadonlySet<Change["kind"]> = new Set(["changed", "deleted", "pageDeleted"]);

const pageText = (page: number | null) => (page === null ? "-" : String(page + 1));

function ChangeList({ changes, current, onPick }: { changes: Change[]; current: number | null; onPick(index: number): void }) {
  const { t } = useI18n();
  const list = useRef<HTMLDivElement>(null);
  // The selected entry scrolls into the list's sight when it changes.
  useEffect(() => {
    list.current?.querySelector("[aria-current=true]")?.scrollIntoView({ block: "nearest" });
  }, [current]);
  return (
    <div className="compare-list scroll-thin" ref={list} role="region" aria-label={t("compare.differences")}>
      <div className="compare-list-title">{t("compare.differences")}</div>
      {changes.map((change, index) => (
        <button
          key={change.id}
          type="button"
          className="compare-item"
          data-change={index}
          aria-current={index === current}
          onClick={() => onPick(index)}
        >
          <span className="compare-item-head">
            <span className="compare-dot" style={{ background: KIND_COLOURS[change.kind] }} aria-hidden="true" />
            <span className="compare-item-kind">{t(`compare.kind.${change.kind}`)}</span>
            <span className="compare-item-pages">
              {pageText(change.pageA)} → {pageText(change.pageB)}
            </span>
          </span>
          {change.textA !== "" && (
            <span className={`compare-item-text${STRUCK.has(change.kind) ? " compare-item-removed" : ""}`}>{change.textA}</span>
          )}
          {change.textB !== "" && <span className="compare-item-text compare-item-added">{change.textB}</span>}
        </button>
      ))}
    </div>
  );
}

FullViewRegistry.register({ id: COMPARE_ID, order: 30, labelKey: "compare.title", icon: GitCompare, View: CompareView });
