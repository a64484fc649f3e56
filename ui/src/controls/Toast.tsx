import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";

export function Toast() {
  const toast = useDocumentStore((s) => s.toast);
  const { t } = useI18n();
  if (!toast) return null;
  return (
    <div className="toast-host">
      <div className="toast" role="alert" key={toast.id}>
        {t(toast.key, toast.params)}
      </div>
    </div>
  );
}
