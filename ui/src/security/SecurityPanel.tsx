import { ShieldCheck } from "lucide-react";
import { useEffect, useState } from "react";
import { pdfSecurityApply, pdfSecurityInfo } from "../client/commands";
import { errorCodeOf } from "../client/errors";
import type { SecurityInfo, SecurityOptions } from "../client/types";
import { Button } from "../controls/Button";
import { FieldRow } from "../controls/FieldRow";
import { PasswordField } from "../controls/PasswordField";
import { Spinner } from "../controls/Spinner";
import { Switch } from "../controls/Switch";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { ToolPanelRegistry } from "../registries";
import { toolErrorKey } from "../tools";
import {
  applyOptions,
  canApply,
  canRemove,
  confirmInvalid,
  emptySecurityInputs,
  permissionsPasswordInvalid,
  removeOptions,
  type SecurityInputs,
} from "./securityForm";

/** The protection of the tab's document, read again whenever its revision changes; null while unknown. */
function useSecurityInfo(tabKey: string): SecurityInfo | null {
  const doc = useDocumentStore((s) => s.tabs.find((tab) => tab.key === tabKey)?.doc ?? null);
  const [info, setInfo] = useState<{ of: string; value: SecurityInfo } | null>(null);
  const current = doc ? `${doc.id}:${doc.revision}` : "";
  useEffect(() => {
    if (!doc) return;
    let live = true;
    pdfSecurityInfo(doc.id).then(
      (value) => live && setInfo({ of: current, value }),
      () => undefined, // the spinner stays
    );
    return () => {
      live = false;
    };
  }, [current]);
  return info && info.of === current ? info.value : null;
}

/** Typed passwords belong to one tab: another tab gets a fresh form. */
export function SecurityPanel({ tabKey }: { tabKey: string }) {
  return <SecurityForm key={tabKey} tabKey={tabKey} />;
}

function SecurityForm({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const info = useSecurityInfo(tabKey);
  const [inputs, setInputs] = useState<SecurityInputs>(emptySecurityInputs);
  // A new generation gives the password fields new keys, which empties them.
  const [generation, setGeneration] = useState(0);
  const [running, setRunning] = useState<"apply" | "remove" | null>(null);
  if (!info) {
    // The fields go while the status is read again; what was typed goes with them.
    if (inputs !== emptySecurityInputs) setInputs(emptySecurityInputs);
    return (
      <div className="tool-form" aria-busy="true">
        <Spinner />
      </div>
    );
  }
  const change = (part: Partial<SecurityInputs>) => setInputs((previous) => ({ ...previous, ...part }));

  async function run(action: "apply" | "remove", options: SecurityOptions) {
    const tab = useDocumentStore.getState().tabs.find((x) => x.key === tabKey);
    if (!tab || running) return;
    setRunning(action);
    try {
      const state = await pdfSecurityApply(tab.doc.id, options);
      const store = useDocumentStore.getState();
      store.applyState(state);
      store.showToast(action === "apply" ? "security.done" : "security.removed");
      setInputs(emptySecurityInputs);
      setGeneration((n) => n + 1);
    } catch (error) {
      // The text comes from the code alone: nothing typed reaches a message.
      useDocumentStore.getState().showToast(toolErrorKey(errorCodeOf(error), "security.failed"));
    } finally {
      setRunning(null);
    }
  }

  const status = (allowed: boolean) => t(allowed ? "security.allowed" : "security.restricted");
  const applyEnabled = running === null && canApply(info, inputs);
  const removeEnabled = running === null && canRemove(info, inputs);
  const apply = () => applyEnabled && void run("apply", applyOptions(inputs));
  return (
    <div className="tool-form" data-security-panel>
      <section className="tool-form-section">
        <dl className="tool-status">
          <dt>{t("security.encryption")}</dt>
          <dd data-security-method>{info.encrypted ? t(`security.method.${info.method ?? "aes256"}`) : t("security.none")}</dd>
          {info.encrypted && (
            <>
              <dt>{t("security.openPassword")}</dt>
              <dd>{t(info.hasOpenPassword ? "security.set" : "security.notSet")}</dd>
              <dt>{t("security.print")}</dt>
              <dd>{status(info.canPrint)}</dd>
              <dt>{t("security.copy")}</dt>
              <dd>{status(info.canCopy)}</dd>
              <dt>{t("security.edit")}</dt>
              <dd>{status(info.canEdit)}</dd>
            </>
          )}
        </dl>
      </section>
      <section className="tool-form-section" key={generation}>
        <PasswordField label={t("security.openPassword")} onChange={(openPassword) => change({ openPassword })} onEnter={apply} />
        <PasswordField
          label={t("security.confirm")}
          invalid={confirmInvalid(inputs)}
          onChange={(confirm) => change({ confirm })}
          onEnter={apply}
        />
        <PasswordField
          label={t("security.permissionsPassword")}
          invalid={permissionsPasswordInvalid(inputs)}
          onChange={(permissionsPassword) => change({ permissionsPassword })}
          onEnter={apply}
        />
        {(["allowPrint", "allowCopy", "allowEdit"] as const).map((key) => (
          <FieldRow key={key} label={t(`security.${key}`)}>
            <Switch label={t(`security.${key}`)} checked={inputs[key]} onChange={(on) => change({ [key]: on })} />
          </FieldRow>
        ))}
        {!info.fullAccess && (
          <PasswordField
            label={t("security.currentPassword")}
            onChange={(currentPassword) => change({ currentPassword })}
            onEnter={apply}
          />
        )}
      </section>
      <div className="tool-form-actions">
        <Button variant="primary" busy={running === "apply"} disabled={!applyEnabled} onClick={apply}>
          {t(info.encrypted ? "security.change" : "security.lock")}
        </Button>
        {info.encrypted && (
          <Button
            variant="danger"
            busy={running === "remove"}
            disabled={!removeEnabled}
            onClick={() => void run("remove", removeOptions(inputs))}
          >
            {t("security.unlock")}
          </Button>
        )}
      </div>
    </div>
  );
}

ToolPanelRegistry.register({ id: "security", order: 72, labelKey: "security.title", icon: ShieldCheck, Panel: SecurityPanel });
