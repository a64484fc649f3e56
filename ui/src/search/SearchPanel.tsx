import { ChevronDown, ChevronUp, Search } from "lucide-react";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { EmptyState } from "../controls/EmptyState";
import { Spinner } from "../controls/Spinner";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { ToolPanelRegistry } from "../registries";
import { HIT_ROW_HEIGHT, PAGE_ROW_HEIGHT, resultRows, rowsInView } from "./resultRows";
import { goToHit, installSearchRefresh, run, searchOf, select, stepHit, useSearch } from "./searchStore";

const DEBOUNCE_MS = 220;
const LISTED = 500;
/** Rows drawn beyond the visible part of the results list, above and below, in CSS pixels. */
const OVERSCAN = 400;

export function SearchPanel({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const entry = useSearch(tabKey);
  const [query, setQuery] = useState(entry.query);
  const [matchCase, setMatchCase] = useState(entry.options.matchCase);
  const [wholeWord, setWholeWord] = useState(entry.options.wholeWord);
  const field = useRef<HTMLInputElement>(null);
  const focusRequest = useDocumentStore((s) => s.panelFocus);

  // Shown for a tab, and on every request (the panel's shortcut, also while it is open): the field
  // takes the focus with its text selected. A document just opened keeps the focus in its viewer.
  useEffect(() => {
    if (useDocumentStore.getState().justOpened === tabKey) return;
    field.current?.focus();
    field.current?.select();
  }, [tabKey, focusRequest]);

  useEffect(() => {
    const stored = searchOf(tabKey);
    if (stored.query === query && stored.options.matchCase === matchCase && stored.options.wholeWord === wholeWord) return;
    const timer = setTimeout(() => {
      const tab = useDocumentStore.getState().tabs.find((x) => x.key === tabKey);
      if (tab) run(tabKey, tab.doc.id, query, { matchCase, wholeWord }, tab.view.page);
    }, DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [tabKey, query, matchCase, wholeWord]);

  const hits = entry.hits;
  const list = useMemo(() => resultRows(hits, LISTED), [hits]);
  const results = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: 600 });
  useLayoutEffect(() => {
    const el = results.current;
    if (!el) return;
    const measure = () => setView((v) => (v.height === el.clientHeight ? v : { ...v, height: el.clientHeight }));
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  // The selected hit stays in sight while stepping through the hits.
  useEffect(() => {
    const el = results.current;
    const top = list.hitTops[entry.current];
    if (!el || top === undefined) return;
    if (top < el.scrollTop) el.scrollTop = Math.max(0, top - PAGE_ROW_HEIGHT);
    else if (top + HIT_ROW_HEIGHT > el.scrollTop + el.clientHeight) el.scrollTop = top + HIT_ROW_HEIGHT - el.clientHeight;
  }, [entry.current, list]);
  const [first, end] = rowsInView(list.rows, view.top, view.height, OVERSCAN);
  return (
    <div className="search-panel">
      <div className="search-field">
        <input
          ref={field}
          className="text-field"
          placeholder={t("search.placeholder")}
          aria-label={t("search.title")}
          spellCheck={false}
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== "Enter") return;
            event.preventDefault();
            stepHit(tabKey, event.shiftKey ? -1 : 1);
          }}
        />
        {entry.searching && <Spinner />}
      </div>
      <div className="search-row">
        <button type="button" className="btn btn-secondary" aria-pressed={matchCase} onClick={() => setMatchCase(!matchCase)}>
          {t("search.matchCase")}
        </button>
        <button type="button" className="btn btn-secondary" aria-pressed={wholeWord} onClick={() => setWholeWord(!wholeWord)}>
          {t("search.wholeWord")}
        </button>
      </div>
      <div className="search-row">
        <span className="search-count" aria-live="polite" data-search-count>
          {hits.length > 0 ? t("search.count", { current: entry.current + 1, total: hits.length }) : ""}
        </span>
        <button type="button" className="icon-btn" aria-label={t("search.prev")} title={`${t("search.prev")} (Shift+F3)`} disabled={hits.length === 0} onClick={() => stepHit(tabKey, -1)}>
          <ChevronUp size={18} strokeWidth={1.75} aria-hidden="true" />
        </button>
        <button type="button" className="icon-btn" aria-label={t("search.next")} title={`${t("search.next")} (F3)`} disabled={hits.length === 0} onClick={() => stepHit(tabKey, 1)}>
          <ChevronDown size={18} strokeWidth={1.75} aria-hidden="true" />
        </button>
      </div>
      <div
        ref={results}
        className="search-results"
        onScroll={(event) => {
          const top = event.currentTarget.scrollTop;
          setView((v) => (v.top === top ? v : { ...v, top }));
        }}
      >
        {entry.query.trim() !== "" && !entry.searching && hits.length === 0 ? (
          <EmptyState scene="search" size="xs" align="center" title={t("search.none")} />
        ) : (
          <div className="search-rows" style={{ height: list.height }}>
            {list.rows.slice(first, end).map((row) =>
              row.kind === "page" ? (
                <div key={`p${row.page}`} className="search-page" style={{ top: row.top }}>
                  {t("search.pageLabel", { page: row.page + 1 })}
                </div>
              ) : (
                <button
                  key={`${row.hit.page}:${row.hit.index}`}
                  type="button"
                  className="search-hit"
                  style={{ top: row.top }}
                  aria-current={row.at === entry.current}
                  onClick={() => goToHit(tabKey, select(tabKey, row.at) ?? undefined)}
                >
                  {row.hit.before.trimStart()}
                  <mark>{row.hit.matched}</mark>
                  {row.hit.after.trimEnd()}
                </button>
              ),
            )}
          </div>
        )}
      </div>
    </div>
  );
}

ToolPanelRegistry.register({ id: "search", order: 10, labelKey: "search.title", icon: Search, Panel: SearchPanel, shortcut: "mod+f" });
installSearchRefresh();
