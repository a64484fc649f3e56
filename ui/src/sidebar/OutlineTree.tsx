import { ChevronRight } from "lucide-react";
import { useEffect, useState } from "react";
import { pdfOutline } from "../client/commands";
import type { OutlineEntry } from "../client/types";
import { EmptyState } from "../controls/EmptyState";
import { Spinner } from "../controls/Spinner";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";

export function OutlineNode({ item, depth, tabKey }: { item: OutlineEntry; depth: number; tabKey: string }) {
  const [open, setOpen] = useState(false);
  const hasChildren = item.children.length > 0;
  return (
    <li role="treeitem" aria-expanded={hasChildren ? open : undefined}>
      <div className="outline-row" style={{ paddingLeft: depth * 14 }}>
        <button
          type="button"
          className="outline-chevron"
          tabIndex={-1}
          aria-label={item.title}
          style={{ visibility: hasChildren ? "visible" : "hidden", transform: open ? "rotate(90deg)" : undefined }}
          onClick={() => setOpen(!open)}
        >
          <ChevronRight size={14} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="outline-title"
          disabled={item.page === null}
          onClick={() => item.page !== null && useDocumentStore.getState().goToPage(tabKey, item.page)}
        >
          <span className="outline-text">{item.title}</span>
          {item.page !== null && <span className="outline-page">{item.page + 1}</span>}
        </button>
      </div>
      {open && hasChildren && (
        <ul role="group">
          {item.children.map((child, i) => (
            <OutlineNode key={i} item={child} depth={depth + 1} tabKey={tabKey} />
          ))}
        </ul>
      )}
    </li>
  );
}

/** The document's outline, read again at every change of the document. */
export function OutlineTree({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const doc = useDocumentStore((s) => s.tabs.find((x) => x.key === tabKey)?.doc);
  const [outline, setOutline] = useState<OutlineEntry[] | null>(null);
  const id = doc?.id;
  const revision = doc?.revision;
  useEffect(() => {
    if (id === undefined) return;
    let live = true;
    setOutline(null);
    pdfOutline(id).then(
      (items) => live && setOutline(items),
      () => live && setOutline([]),
    );
    return () => {
      live = false;
    };
  }, [id, revision]);
  if (outline === null) return <Spinner />;
  if (outline.length === 0) return <EmptyState scene="document" size="xs" align="center" title={t("outline.empty")} />;
  return (
    <ul role="tree" aria-label={t("sidebar.outline")} className="outline-tree" key={`${id}:${revision}`}>
      {outline.map((item, i) => (
        <OutlineNode key={i} item={item} depth={0} tabKey={tabKey} />
      ))}
    </ul>
  );
}
