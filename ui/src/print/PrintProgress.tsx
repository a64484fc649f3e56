import { Button } from "../controls/Button";
import { Spinner } from "../controls/Spinner";
import { useI18n } from "../i18n";
import { usePrintStore } from "./printDocument";

/** While a print is being prepared: a dimmed overlay with the count and a cancel button. */
export function PrintProgress() {
  const { t } = useI18n();
  const { running, done, total, cancel } = usePrintStore();
  if (!running) return null;
  return (
    <div className="print-overlay">
      <div className="print-box" role="status">
        <Spinner />
        <span>{t("print.preparing", { done, total })}</span>
        <Button onClick={cancel}>{t("common.cancel")}</Button>
      </div>
    </div>
  );
}
