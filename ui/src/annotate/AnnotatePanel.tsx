// The tool panel "annotate": the tool grid, the stamp chooser, the style
// editor of the chosen tool or the details of the selected annotation, and
// the list of the document's annotations.
import { PencilLine } from "lucide-react";
import { useEffect } from "react";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { ToolPanelRegistry } from "../registries";
import { STAMP_NAMES, TOOLS, toolStyle } from "./annotateStyles";
import { chooseTool, dropOtherTabsSelection, selectedOn, setToolStyle, useAnnotateStore, useAnnotations } from "./annotateStore";
import { useAnnotateKeys } from "./annotateKeys";
import { AnnotationDetails } from "./AnnotationDetails";
import { AnnotationList } from "./AnnotationList";
import { TOOL_ICONS } from "./icons";
import { StyleEditor } from "./StyleEditor";

export function AnnotatePanel({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const tab = useDocumentStore((s) => s.tabs.find((x) => x.key === tabKey) ?? null);
  const tool = useAnnotateStore((s) => s.tool);
  const styles = useAnnotateStore((s) => s.styles);
  const stamp = useAnnotateStore((s) => s.stamp);
  const selectedId = useAnnotateStore((s) => selectedOn(s, tabKey));
  const items = useAnnotations(tab?.doc.id ?? null, tab?.doc.revision ?? 0, tab !== null);
  const selected = selectedId === null ? null : items.find((a) => a.id === selectedId) ?? null;
  useAnnotateKeys(tabKey);
  // Turned to another tab, the panel shows that tab's selection only, so one made elsewhere goes.
  useEffect(() => dropOtherTabsSelection(tabKey), [tabKey]);
  // Closing the panel returns to the select tool and drops an open free-text box.
  useEffect(() => () => useAnnotateStore.setState({ tool: "select", draft: null }), []);

  return (
    <div className="tool-form annot-panel" data-panel="annotate">
      <div className="annot-tools" role="toolbar" aria-label={t("annotate.tools")}>
        {TOOLS.map((id) => {
          const Icon = TOOL_ICONS[id];
          return (
            <button
              key={id}
              type="button"
              className="annot-tool"
              aria-pressed={tool === id}
              aria-label={t(`annotate.tool.${id}`)}
              title={t(`annotate.tool.${id}`)}
              data-tool={id}
              onClick={() => chooseTool(id)}
            >
              <Icon size={18} aria-hidden="true" />
            </button>
          );
        })}
      </div>
      {tool === "stamp" && !selected && (
        <section className="tool-form-section">
          <h3 className="annot-heading">{t("annotate.tool.stamp")}</h3>
          <div className="annot-stamps">
            {STAMP_NAMES.map((name) => (
              <button
                key={name}
                type="button"
                className="annot-stamp"
                aria-pressed={stamp === name}
                data-stamp={name}
                onClick={() => useAnnotateStore.setState({ stamp: name })}
              >
                {t(`annotate.stamp.${name}`)}
              </button>
            ))}
          </div>
        </section>
      )}
      {selected ? (
        <AnnotationDetails tabKey={tabKey} info={selected} />
      ) : (
        tool !== "select" &&
        tool !== "image" && (
          <section className="tool-form-section">
            <h3 className="annot-heading">{t(`annotate.tool.${tool}`)}</h3>
            <StyleEditor
              kind={tool}
              // New stamps take the stamp's own colour, so the stamp tool offers no colour.
              value={{ ...toolStyle(styles, tool), ...(tool === "stamp" ? { color: null } : {}) }}
              onChange={(change) => setToolStyle(tool, change)}
            />
          </section>
        )
      )}
      <AnnotationList tabKey={tabKey} items={items} />
    </div>
  );
}

ToolPanelRegistry.register({
  id: "annotate",
  order: 30,
  labelKey: "annotate.title",
  icon: PencilLine,
  Panel: AnnotatePanel,
  shortcut: "mod+shift+a",
});
