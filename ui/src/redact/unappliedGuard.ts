// Before a tab is saved with redaction marks still unapplied, a native
// warning asks whether to save anyway: marks alone remove nothing from the
// file. The guard runs outside the panel, so its texts follow the page's
// language attribute.
import { confirmDialog } from "../client/shellOps";
import { pageTranslator } from "../i18n";
import { marksOf } from "./redactionStore";

export async function unappliedMarksGuard(tabKey: string): Promise<boolean> {
  const count = marksOf(tabKey).length;
  if (count === 0) return true;
  const { t } = pageTranslator();
  // A dialog that fails counts as cancelled.
  return confirmDialog(t("redact.unappliedBody", { count }), t("redact.saveAnyway"), t("common.cancel"), {
    title: t("redact.unappliedTitle"),
    kind: "warning",
  });
}
