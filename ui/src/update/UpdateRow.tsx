import { Button } from "../controls/Button";
import { FieldRow } from "../controls/FieldRow";
import { inShell } from "../client/shellEnvironment";
import { useI18n, type Translator } from "../i18n";
import { check, install, useUpdateStore, type UpdateState } from "./updateStore";

function statusText({ phase, percent, info }: UpdateState, t: Translator["t"]): string {
  if (phase === "checking") return t("update.checking");
  if (phase === "downloading") return t("update.downloading", { percent });
  if (phase === "installing") return t("update.installing");
  if (info?.available) return t("update.available", { version: info.latest });
  if (info) return t("update.upToDate");
  return "";
}

/** The settings dialog's updates row: where the update stands and a manual check. */
export function UpdateRow() {
  const { t } = useI18n();
  const state = useUpdateStore();
  if (!inShell()) return null;
  const { phase, info } = state;
  const idle = phase === "idle";
  let action = null;
  if (info?.available && !info.automatic) {
    action = (
      <Button variant="primary" disabled={!idle} onClick={() => void install()}>
        {t("update.download")}
      </Button>
    );
  } else if (!info?.available) {
    action = (
      <Button busy={phase === "checking"} disabled={!idle} onClick={() => void check()}>
        {t("update.check")}
      </Button>
    );
  }
  return (
    <FieldRow label={t("update.title")}>
      <span className="update-status" role="status" aria-live="polite" data-update-phase={phase}>
        {statusText(state, t)}
      </span>
      {action}
    </FieldRow>
  );
}
