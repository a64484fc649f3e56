// The tool panel "sign": saved signatures and initials to place on a page,
// and today's date. Placing happens on the annotation layer, which is live
// while this panel is open.
import { CalendarDays, Signature, X } from "lucide-react";
import { useEffect, useState } from "react";
import { SignatureDialog } from "./SignatureDialog";
import { signaturesList, signaturesRemove } from "../client/commands";
import { useAnnotateKeys } from "../annotate/annotateKeys";
import { dropOtherTabsSelection, useAnnotateStore } from "../annotate/annotateStore";
import { Button } from "../controls/Button";
import { Spinner } from "../controls/Spinner";
import { useI18n } from "../i18n";
import { ToolPanelRegistry } from "../registries";
import type { SignatureInfo } from "./signatureTypes";

type SignatureKind = SignatureInfo["kind"];


/** Reads the saved list once per interface; a failure gives an empty list. */
export async function loadSignatures(force = false): Promise<void> {
  if (!force && useAnnotateStore.getState().signatures !== null) return;
  const list = await signaturesList().catch(() => [] as SignatureInfo[]);
  useAnnotateStore.setState({ signatures: list });
}

/** A new list from the dialog: the newest entry of the kind (the first) is placed next. */
export function signatureSaved(kind: SignatureKind, list: SignatureInfo[]): void {
  const entry = list.find((s) => s.kind === kind);
  useAnnotateStore.setState({ signatures: list, selected: null, placing: entry ? { kind, signature: entry } : null });
}

/** Starts placing the entry, or stops when it is the one being placed. */
export function togglePlacing(entry: SignatureInfo): void {
  const placing = useAnnotateStore.getState().placing;
  const same = placing !== null && placing.kind !== "date" && placing.signature.id === entry.id;
  useAnnotateStore.setState({ selected: null, placing: same ? null : { kind: entry.kind, signature: entry } });
}

export async function removeSignature(id: string): Promise<void> {
  try {
    const list = await signaturesRemove(id);
    useAnnotateStore.setState({ signatures: list, placing: null });
  } catch {
    await loadSignatures(true);
  }
}

export function SignPanel({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const signatures = useAnnotateStore((s) => s.signatures);
  const placing = useAnnotateStore((s) => s.placing);
  const [dialog, setDialog] = useState<SignatureKind | null>(null);
  useAnnotateKeys(tabKey);
  useEffect(() => dropOtherTabsSelection(tabKey), [tabKey]);
  useEffect(() => {
    void loadSignatures();
    // Leaving the panel stops placing.
    return () => useAnnotateStore.setState({ placing: null });
  }, []);

  const section = (kind: SignatureKind) => {
    const entries = (signatures ?? []).filter((s) => s.kind === kind);
    return (
      <section key={kind} className="tool-form-section" data-sign-section={kind}>
        <div className="sign-section-head">
          <h3 className="annot-heading">{t(kind === "signature" ? "sign.signature" : "sign.initials")}</h3>
          <Button onClick={() => setDialog(kind)}>{t(kind === "signature" ? "sign.addSignature" : "sign.addInitials")}</Button>
        </div>
        <div className="sign-tiles">
          {entries.map((entry) => {
            const active = placing !== null && placing.kind !== "date" && placing.signature.id === entry.id;
            return (
              <div key={entry.id} className="sign-tile" data-signature={entry.id}>
                <button
                  type="button"
                  className="sign-tile-pick"
                  aria-pressed={active}
                  aria-label={t(kind === "signature" ? "sign.signature" : "sign.initials")}
                  onClick={() => togglePlacing(entry)}
                >
                  <img src={entry.dataUrl} alt="" draggable={false} />
                </button>
                <button
                  type="button"
                  className="sign-tile-remove"
                  aria-label={t("sign.remove")}
                  title={t("sign.remove")}
                  onClick={() => void removeSignature(entry.id)}
                >
                  <X size={14} aria-hidden="true" />
                </button>
              </div>
            );
          })}
        </div>
      </section>
    );
  };

  const placingDate = placing?.kind === "date";
  return (
    <div className="tool-form sign-panel" data-panel="sign">
      {signatures === null ? (
        <div className="tool-loading">
          <Spinner />
        </div>
      ) : (
        <>
          {section("signature")}
          {section("initials")}
        </>
      )}
      <section className="tool-form-section" data-sign-section="date">
        <div className="sign-section-head">
          <h3 className="annot-heading">{t("sign.date")}</h3>
          <button
            type="button"
            className="btn btn-secondary"
            aria-pressed={placingDate}
            data-place-date=""
            onClick={() => useAnnotateStore.setState({ selected: null, placing: placingDate ? null : { kind: "date" } })}
          >
            <CalendarDays size={14} aria-hidden="true" />
            {t("sign.placeDate")}
          </button>
        </div>
      </section>
      {dialog && (
        <SignatureDialog
          kind={dialog}
          onClose={() => setDialog(null)}
          onSaved={(list) => {
            signatureSaved(dialog, list);
            setDialog(null);
          }}
        />
      )}
    </div>
  );
}

ToolPanelRegistry.register({ id: "sign", order: 32, labelKey: "sign.title", icon: Signature, Panel: SignPanel });
