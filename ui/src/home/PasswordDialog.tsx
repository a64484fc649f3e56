import { useState } from "react";
import { Button } from "../controls/Button";
import { Dialog } from "../controls/Dialog";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";

/** Asks for the password of the file being opened; shown while the store waits for one. */
export function PasswordDialog() {
  const { t } = useI18n();
  const prompt = useDocumentStore((s) => s.password);
  const [text, setText] = useState("");
  if (!prompt) return null;
  const answer = (value: string | null) => {
    setText("");
    useDocumentStore.getState().answerPassword(value);
  };
  return (
    <Dialog
      title={prompt.name}
      onClose={() => answer(null)}
      footer={
        <>
          <Button onClick={() => answer(null)}>{t("common.cancel")}</Button>
          <Button variant="primary" disabled={text === ""} onClick={() => answer(text)}>
            {t("password.open")}
          </Button>
        </>
      }
    >
      <input
        type="password"
        className="text-field"
        aria-label={t("password.label")}
        placeholder={t("password.label")}
        autoComplete="off"
        aria-invalid={prompt.incorrect}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && text !== "") answer(text);
        }}
      />
      {prompt.incorrect && (
        <p role="alert" className="field-error">
          {t("password.incorrect")}
        </p>
      )}
    </Dialog>
  );
}
