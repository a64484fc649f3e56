// Every annotation of the document, grouped by page; a row scrolls to its
// annotation and selects it.
import type { AnnotationInfo } from "../client/types";
import { EmptyState } from "../controls/EmptyState";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { annotationLabel } from "./annotateStyles";
import { selectedOn, useAnnotateStore } from "./annotateStore";
import { KIND_ICONS } from "./icons";

/** The annotations in groups of one page each, pages in the order the list first names them. */
export function groupByPage(items: AnnotationInfo[]): { page: number; items: AnnotationInfo[] }[] {
  const groups = new Map<number, AnnotationInfo[]>();
  for (const item of items) {
    const group = groups.get(item.page);
    if (group) group.push(item);
    else groups.set(item.page, [item]);
  }
  return [...groups].map(([page, list]) => ({ page, items: list }));
}

export function AnnotationList({ tabKey, items }: { tabKey: string; items: AnnotationInfo[] }) {
  const { t } = useI18n();
  const selected = useAnnotateStore((s) => selectedOn(s, tabKey));
  const show = (info: AnnotationInfo) => {
    useDocumentStore.getState().goToPage(tabKey, info.page, info.rect.y);
    useAnnotateStore.setState({ tool: "select", draft: null, selected: info.id ? { tabKey, id: info.id } : null });
  };
  return (
    <section className="tool-form-section annot-list" data-annot-list="">
      <h3 className="annot-heading">
        {t("annotate.listTitle")} <span className="annot-count">{items.length}</span>
      </h3>
      {items.length === 0 ? (
        <EmptyState scene="document" size="sm" title={t("annotate.empty")} />
      ) : (
        groupByPage(items).map((group) => (
          <div key={group.page} className="annot-group">
            <div className="tool-form-label">{t("annotate.page", { page: group.page + 1 })}</div>
            <ul className="annot-rows">
              {group.items.map((info, i) => {
                const Icon = KIND_ICONS[info.kind] ?? KIND_ICONS.other;
                const label = annotationLabel(info);
                const text = info.contents?.trim() ? info.contents : "key" in label ? t(label.key) : label.text;
                return (
                  <li key={info.id || i}>
                    <button
                      type="button"
                      className="annot-row"
                      aria-current={info.id !== "" && info.id === selected ? "true" : undefined}
                      data-annot-row={info.id}
                      onClick={() => show(info)}
                    >
                      <span className="annot-dot" style={{ background: info.color ?? "transparent" }} aria-hidden="true" />
                      <Icon size={14} aria-hidden="true" />
                      <span className="annot-row-text">{text}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          </div>
        ))
      )}
    </section>
  );
}
