import { Plus, X } from "lucide-react";
import { useEffect, useLayoutEffect, useRef } from "react";
import { isMac } from "../client/shellEnvironment";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { modLabel } from "../shortcuts/matchShortcut";
import { scrollToShow, wheelDistance } from "./tabStripScroll";

/** Scrolls the tab list so that its active tab is wholly in view. */
function showActiveTab(list: HTMLElement) {
  const tab = list.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]');
  if (!tab) return;
  const view = list.getBoundingClientRect();
  const box = tab.getBoundingClientRect();
  const start = box.left - view.left + list.scrollLeft;
  list.scrollLeft = scrollToShow(list.scrollLeft, list.clientWidth, start, start + box.width);
}

/**
 * The row of open documents along the top of the window. Tabs that do not fit
 * scroll sideways, with the wheel too; the active tab is always in view.
 */
export function TabStrip() {
  const { t } = useI18n();
  const tabs = useDocumentStore((s) => s.tabs);
  const active = useDocumentStore((s) => s.active);
  const { activate, closeTab, openWithDialog } = useDocumentStore.getState();
  const listRef = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    if (listRef.current) showActiveTab(listRef.current);
  }, [active, tabs.length]);

  useEffect(() => {
    const list = listRef.current!;
    const onWheel = (event: WheelEvent) => {
      if (list.scrollWidth <= list.clientWidth) return;
      const distance = wheelDistance(event.deltaX, event.deltaY, event.deltaMode, list.clientWidth);
      if (distance === 0) return;
      event.preventDefault();
      list.scrollLeft += distance;
    };
    list.addEventListener("wheel", onWheel, { passive: false });
    // A narrower window keeps the active tab in view.
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => showActiveTab(list));
    observer?.observe(list);
    return () => {
      list.removeEventListener("wheel", onWheel);
      observer?.disconnect();
    };
  }, []);

  return (
    <div className="tab-strip">
      <div ref={listRef} role="tablist" aria-label={t("tabs.label")} className="tab-list">
        {tabs.map((tab) => (
          <div
            key={tab.key}
            role="tab"
            aria-selected={tab.key === active}
            tabIndex={tab.key === active ? 0 : -1}
            title={tab.doc.path ?? tab.doc.name}
            className="tab"
            onMouseDown={(event) => {
              if (event.button === 1) {
                event.preventDefault();
                void closeTab(tab.key);
              } else if (event.button === 0) activate(tab.key);
            }}
            onKeyDown={(event) => {
              if (event.key === "Enter" || event.key === " ") activate(tab.key);
            }}
          >
            {tab.doc.dirty && <span className="tab-dirty" />}
            <span className="tab-name">{tab.doc.name}</span>
            <button
              type="button"
              className="tab-close"
              aria-label={t("tabs.close")}
              title={t("tabs.close")}
              onMouseDown={(event) => event.stopPropagation()}
              onClick={() => void closeTab(tab.key)}
            >
              <X size={14} aria-hidden="true" />
            </button>
          </div>
        ))}
      </div>
      {tabs.length > 0 && (
        <button
          type="button"
          className="icon-btn"
          aria-label={t("home.open")}
          title={`${t("home.open")} (${modLabel(isMac())}+O)`}
          onClick={() => void openWithDialog()}
        >
          <Plus size={18} strokeWidth={1.75} aria-hidden="true" />
        </button>
      )}
    </div>
  );
}
