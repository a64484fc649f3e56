// Where the text of the tab's last redaction is still in the document, with
// what takes it out there, until the document holds it nowhere. Shown in the
// redaction panel and in the hidden-information panel it leads to.
import { useEffect, useState } from "react";
import { Button } from "../controls/Button";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import {
  placesOfHiddenInformation,
  placesTakenOutHere,
  recheckRemaining,
  takeOutRemainingText,
  useRemainingStore,
} from "./remainingText";

export function RemainingNotice({ tabKey, leadsToHiddenInformation }: { tabKey: string; leadsToHiddenInformation: boolean }) {
  const { t } = useI18n();
  const entry = useRemainingStore((s) => s.byTab[tabKey]);
  const revision = useDocumentStore((s) => s.tabs.find((tab) => tab.key === tabKey)?.doc.revision ?? null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    void recheckRemaining(tabKey);
  }, [tabKey, revision, entry?.revision]);
  if (!entry) return null;
  const name = (place: string) => t(`redact.place.${place}`);
  const here = placesTakenOutHere(entry.places);
  const takeOut = async () => {
    setBusy(true);
    try {
      await takeOutRemainingText(tabKey, { t });
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="redact-remaining" role="status" data-redact-remaining>
      <p>{t("redact.remaining", { places: entry.places.map(name).join(", ") })}</p>
      <div className="tool-form-actions">
        {here.length > 0 && (
          <Button variant="danger" busy={busy} onClick={() => void takeOut()}>
            {t("redact.takeOut", { places: here.map(name).join(", ") })}
          </Button>
        )}
        {leadsToHiddenInformation && placesOfHiddenInformation(entry.places).length > 0 && (
          <Button onClick={() => useDocumentStore.getState().openPanel("sanitize")}>{t("redact.openHidden")}</Button>
        )}
      </div>
    </div>
  );
}
