import { Plus, X } from "lucide-react";
import { isMac } from "../client/shellEnvironment";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { modLabel } from "../shortcuts/matchShortcut";

/** The row of open documents along the top of the window. */
export function TabStrip() {
  const { t } = useI18n();
  const tabs = useDocumentStore((s) => s.tabs);
  const active = useDocumentStore((s) => s.active);
  const { activate, closeTab, openWithDialog } = useDocumentStore.getState();
  return (
    <div className="tab-strip">
      <div role="tablist" aria-label={t("tabs.label")} className="tab-list">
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
