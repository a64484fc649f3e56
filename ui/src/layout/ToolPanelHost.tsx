import { X } from "lucide-react";
import { IconButton } from "../controls/IconButton";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { ToolPanelRegistry, useRegistry } from "../registries";

export function ToolPanelHost({ tabKey }: { tabKey: string }) {
  const panelId = useDocumentStore((s) => s.panel);
  const panels = useRegistry(ToolPanelRegistry);
  const { t } = useI18n();
  const entry = panels.find((p) => p.id === panelId);
  if (!entry) return null;
  return (
    <aside className="tool-panel">
      <header className="tool-panel-header">
        <span className="tool-panel-title">{t(entry.labelKey)}</span>
        <IconButton icon={X} label={t("common.close")} onClick={() => useDocumentStore.setState({ panel: null })} />
      </header>
      <div className="tool-panel-body scroll-thin">
        <entry.Panel tabKey={tabKey} />
      </div>
    </aside>
  );
}
