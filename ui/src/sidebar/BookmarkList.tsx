import { X } from "lucide-react";
import { bookmarksToggle } from "../client/commands";
import { EmptyState } from "../controls/EmptyState";
import { IconButton } from "../controls/IconButton";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";

/** The file's bookmarked pages. */
export function BookmarkList({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const tab = useDocumentStore((s) => s.tabs.find((x) => x.key === tabKey));
  if (!tab) return null;
  if (tab.bookmarks.length === 0) {
    return <EmptyState scene="favorites" size="xs" align="center" title={t("bookmarks.empty")} />;
  }
  const remove = async (page: number) => {
    const path = tab.doc.path;
    if (path === null) return;
    try {
      const bookmarks = await bookmarksToggle(path, page);
      useDocumentStore.setState((s) => ({ tabs: s.tabs.map((x) => (x.key === tabKey ? { ...x, bookmarks } : x)) }));
    } catch {
      // The list stays as it was.
    }
  };
  return (
    <ul aria-label={t("sidebar.bookmarks")} className="bookmark-list">
      {tab.bookmarks.map((page) => (
        <li key={page} className="bookmark-row">
          <button
            type="button"
            className={`bookmark-go${page === tab.view.page ? " bookmark-current" : ""}`}
            onClick={() => useDocumentStore.getState().goToPage(tabKey, page)}
          >
            {t("bookmarks.page", { page: page + 1 })}
          </button>
          <IconButton icon={X} label={t("bookmarks.remove")} onClick={() => void remove(page)} />
        </li>
      ))}
    </ul>
  );
}
