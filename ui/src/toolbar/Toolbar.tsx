import {
  Bookmark,
  ChevronLeft,
  ChevronRight,
  Columns2,
  Ellipsis,
  File,
  PanelLeft,
  Printer,
  Redo2,
  RotateCw,
  Rows3,
  Save,
  Undo2,
  ZoomIn,
  ZoomOut,
} from "lucide-react";
import { useState } from "react";
import { isMac } from "../client/shellEnvironment";
import { IconButton } from "../controls/IconButton";
import { MenuButton, type MenuItem } from "../controls/MenuButton";
import { useDocumentStore, type DocumentTab, type TabView } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { usePrintStore, printDocument } from "../print/printDocument";
import { ToolbarActionRegistry, ToolPanelRegistry, useRegistry } from "../registries";
import { modLabel } from "../shortcuts/matchShortcut";
import { addRotation } from "../viewer/rotation";
import { stepZoom, zoomPercent } from "../viewer/zoom";
import { PageNumberBox } from "./PageNumberBox";

const ZOOM_CHOICES = [0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4];
const MODE_ICONS = { continuous: Rows3, single: File, two: Columns2 } as const;

/** The active document's tool bar. */
export function Toolbar({ tab, onProperties, onSettings }: { tab: DocumentTab; onProperties(): void; onSettings(): void }) {
  const { t } = useI18n();
  const store = useDocumentStore.getState();
  const sidebar = useDocumentStore((s) => s.sidebar);
  const panel = useDocumentStore((s) => s.panel);
  const saving = useDocumentStore((s) => Boolean(s.busy[`save:${tab.key}`]));
  const printing = usePrintStore((s) => s.running);
  const [lastSidebar, setLastSidebar] = useState("thumbnails");
  if (sidebar !== null && sidebar !== lastSidebar) setLastSidebar(sidebar);
  const actions = useRegistry(ToolbarActionRegistry);
  const panels = useRegistry(ToolPanelRegistry);
  const { doc, view } = tab;
  const mod = modLabel(isMac());
  const tip = (key: string, keys?: string) => (keys ? `${t(key)} (${mod}${keys})` : t(key));
  const setView = (v: Partial<TabView>) => store.setView(tab.key, v);
  const zoomItems: MenuItem[] = [
    { id: "fit-width", label: t("zoom.fitWidth"), checked: view.fit === "width", onSelect: () => setView({ fit: "width" }) },
    { id: "fit-page", label: t("zoom.fitPage"), checked: view.fit === "page", onSelect: () => setView({ fit: "page" }) },
    ...ZOOM_CHOICES.map((z, i) => ({
      id: `zoom-${z}`,
      label: `${z * 100} %`,
      checked: view.fit === null && Math.abs(view.zoom - z) <= 0.001,
      separatorBefore: i === 0,
      onSelect: () => setView({ zoom: z, fit: null }),
    })),
  ];
  const modeItems: MenuItem[] = [
    ...(["continuous", "single", "two"] as const).map((mode) => ({
      id: mode,
      label: t(`view.${mode}`),
      icon: MODE_ICONS[mode],
      checked: view.mode === mode,
      onSelect: () => setView({ mode }),
    })),
    {
      id: "cover",
      label: t("view.cover"),
      checked: view.cover,
      disabled: view.mode !== "two",
      separatorBefore: true,
      onSelect: () => setView({ cover: !view.cover }),
    },
  ];
  const ModeIcon = MODE_ICONS[view.mode];
  const bookmarked = tab.bookmarks.includes(view.page);
  return (
    <div role="toolbar" aria-label={t("toolbar.label")} className="toolbar">
      <IconButton
        icon={PanelLeft}
        label={t("toolbar.sidebar")}
        active={sidebar !== null}
        onClick={() => useDocumentStore.setState({ sidebar: sidebar !== null ? null : lastSidebar })}
      />
      <IconButton
        icon={Save}
        label={t("toolbar.save")} shortcut="mod+s"
        busy={saving}
        disabled={!doc.dirty && doc.path !== null}
        onClick={() => void store.save(tab.key)}
      />
      <IconButton icon={Printer} label={t("toolbar.print")} shortcut="mod+p" busy={printing} onClick={() => void printDocument(tab.key)} />
      <span className="toolbar-sep" />
      <IconButton icon={Undo2} label={t("toolbar.undo")} shortcut="mod+z" disabled={!doc.canUndo} onClick={() => void store.undo(tab.key)} />
      <IconButton icon={Redo2} label={t("toolbar.redo")} shortcut="mod+y" disabled={!doc.canRedo} onClick={() => void store.redo(tab.key)} />
      <span className="toolbar-sep" />
      <span className="toolbar-spacer" />
      <IconButton
        icon={ChevronLeft}
        label={t("toolbar.prevPage")}
        disabled={view.page <= 0}
        onClick={() => store.goToPage(tab.key, view.page - 1)}
      />
      <PageNumberBox page={view.page} count={doc.pageCount} label={t("toolbar.page")} onGo={(p) => store.goToPage(tab.key, p)} />
      <IconButton
        icon={ChevronRight}
        label={t("toolbar.nextPage")}
        disabled={view.page >= doc.pageCount - 1}
        onClick={() => store.goToPage(tab.key, view.page + 1)}
      />
      <span className="toolbar-sep" />
      <IconButton icon={ZoomOut} label={t("toolbar.zoomOut")} shortcut="mod+-" onClick={() => setView({ zoom: stepZoom(view.zoom, -1), fit: null })} />
      <MenuButton
        label={t("toolbar.zoom")}
        triggerClassName="toolbar-zoom-trigger"
        trigger={<span data-zoom-percent>{zoomPercent(view.zoom)}%</span>}
        items={zoomItems}
      />
      <IconButton icon={ZoomIn} label={t("toolbar.zoomIn")} shortcut="mod++" onClick={() => setView({ zoom: stepZoom(view.zoom, 1), fit: null })} />
      <span className="toolbar-sep" />
      <MenuButton label={t("view.mode")} trigger={<ModeIcon size={18} strokeWidth={1.75} aria-hidden="true" />} items={modeItems} />
      <IconButton
        icon={RotateCw}
        label={t("view.rotate")} shortcut="mod+r"
        onClick={() => setView({ rotation: addRotation(view.rotation, 90) })}
      />
      <span className="toolbar-spacer" />
      <span className="toolbar-sep" />
      <button
        type="button"
        className="icon-btn"
        aria-label={t("toolbar.bookmark")}
        title={tip("toolbar.bookmark", "+D")}
        aria-pressed={bookmarked}
        disabled={doc.path === null}
        onClick={() => void store.toggleBookmark(tab.key)}
      >
        <Bookmark size={18} strokeWidth={1.75} fill={bookmarked ? "currentColor" : "none"} aria-hidden="true" />
      </button>
      {actions.map((action) => (
        <IconButton
          key={action.id}
          icon={action.icon}
          label={t(action.labelKey)}
          disabled={action.enabled ? !action.enabled({ tabKey: tab.key }) : false}
          onClick={() => action.run({ tabKey: tab.key })}
        />
      ))}
      {panels.map((entry) => (
        <IconButton
          key={entry.id}
          icon={entry.icon}
          label={t(entry.labelKey)}
          shortcut={entry.shortcut}
          active={panel === entry.id}
          onClick={() => store.togglePanel(entry.id)}
        />
      ))}
      <MenuButton
        label={t("toolbar.more")}
        align="end"
        trigger={<Ellipsis size={18} strokeWidth={1.75} aria-hidden="true" />}
        items={[
          { id: "save-as", label: t("toolbar.saveAs"), shortcut: `${mod}+Shift+S`, onSelect: () => void store.saveAs(tab.key) },
          { id: "properties", label: t("toolbar.properties"), onSelect: onProperties },
          { id: "settings", label: t("toolbar.settings"), separatorBefore: true, onSelect: onSettings },
        ]}
      />
    </div>
  );
}
