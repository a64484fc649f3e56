import { ChevronDown, ChevronUp, Search } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { EmptyState } from "../controls/EmptyState";
import { Spinner } from "../controls/Spinner";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { ToolPanelRegistry } from "../registries";
import { goToHit, installSearchRefresh, run, searchOf, select, stepHit, useSearch } from "./searchStore";

const DEBOUNCE_MS = 220;
const LISTED = 500;

export function SearchPanel({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const entry = useSearch(tabKey);
  const [query, setQuery] = useState(entry.query);
  const [matchCase, setMatchCase] = useState(entry.options.matchCase);
  const [wholeWord, setWholeWord] = useState(entry.options.wholeWord);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, [tabKey]);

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
  const shown = hits.slice(0, LISTED);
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
      <div className="search-results">
        {entry.query.trim() !== "" && !entry.searching && hits.length === 0 ? (
          <EmptyState scene="search" size="xs" align="center" title={t("search.none")} />
        ) : (
          shown.map((hit, i) => (
            <div key={`${hit.page}:${hit.index}`}>
              {(i === 0 || shown[i - 1].page !== hit.page) && (
                <div className="search-page">{t("search.pageLabel", { page: hit.page + 1 })}</div>
              )}
              <button
                type="button"
                className="search-hit"
                aria-current={i === entry.current}
                onClick={() => goToHit(tabKey, select(tabKey, i) ?? undefined)}
              >
                {hit.before.trimStart()}
                <mark>{hit.matched}</mark>
                {hit.after.trimEnd()}
              </button>
            </div>
          ))
        )}
      </div>
    </div>
  );
}

ToolPanelRegistry.register({ id: "search", order: 10, labelKey: "search.title", icon: Search, Panel: SearchPanel, shortcut: "mod+f" });
installSearchRefresh();
