import { Bookmark, LayoutGrid, ListTree } from "lucide-react";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { SidebarTabRegistry, useRegistry } from "../registries";
import { BookmarkList } from "./BookmarkList";
import { OutlineTree } from "./OutlineTree";
import { ThumbnailList } from "./ThumbnailList";

SidebarTabRegistry.register({ id: "thumbnails", order: 10, labelKey: "sidebar.thumbnails", icon: LayoutGrid, Panel: ThumbnailList });
SidebarTabRegistry.register({ id: "outline", order: 20, labelKey: "sidebar.outline", icon: ListTree, Panel: OutlineTree });
SidebarTabRegistry.register({ id: "bookmarks", order: 30, labelKey: "sidebar.bookmarks", icon: Bookmark, Panel: BookmarkList });

/** The column at the left of the document: the shown sidebar tab. */
export function Sidebar({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const shown = useDocumentStore((s) => s.sidebar);
  const tabs = useRegistry(SidebarTabRegistry);
  const entry = tabs.find((x) => x.id === shown);
  if (!entry) return null;
  return (
    <aside className="sidebar" aria-label={t(entry.labelKey)}>
      <div role="tablist" aria-label={t("toolbar.sidebar")} className="sidebar-tabs">
        {tabs.map((x) => (
          <button
            key={x.id}
            type="button"
            role="tab"
            aria-selected={x.id === shown}
            aria-label={t(x.labelKey)}
            title={t(x.labelKey)}
            className="icon-btn"
            data-sidebar-tab={x.id}
            onClick={() => useDocumentStore.setState({ sidebar: x.id })}
          >
            <x.icon size={18} strokeWidth={1.75} aria-hidden="true" />
          </button>
        ))}
      </div>
      <div className="sidebar-body scroll-thin" key={entry.id}>
        <entry.Panel tabKey={tabKey} />
      </div>
    </aside>
  );
}
