import { Button } from "../controls/Button";
import { Dialog } from "../controls/Dialog";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";

/** Asks whether to save a changed document that is being closed. */
export function UnsavedDialog() {
  const { t } = useI18n();
  const tab = useDocumentStore((s) => s.tabs.find((x) => x.key === s.unsaved));
  const saving = useDocumentStore((s) => (s.unsaved ? Boolean(s.busy[`save:${s.unsaved}`]) : false));
  if (!tab) return null;
  const answer = useDocumentStore.getState().answerUnsaved;
  return (
    <Dialog
      title={t("unsaved.title", { name: tab.doc.name })}
      onClose={() => answer("cancel")}
      footer={
        <>
          <Button onClick={() => answer("cancel")}>{t("common.cancel")}</Button>
          <Button onClick={() => answer("discard")}>{t("unsaved.discard")}</Button>
          <Button variant="primary" busy={saving} onClick={() => answer("save")}>
            {t("unsaved.save")}
          </Button>
        </>
      }
    />
  );
}
