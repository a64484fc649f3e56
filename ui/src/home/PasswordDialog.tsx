import { useState } from "react";
import { Button } from "../controls/Button";
import { Dialog } from "../controls/Dialog";
import { PasswordField } from "../controls/PasswordField";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";

/** Asks for the password of the file being opened; shown while the store waits for one. */
export function PasswordDialog() {
  const { t } = useI18n();
  const prompt = useDocumentStore((s) => s.password);
  const [text, setText] = useState("");
  // Each answer gives the field a new key, which empties it.
  const [generation, setGeneration] = useState(0);
  if (!prompt) return null;
  const answer = (value: string | null) => {
    setText("");
    setGeneration((n) => n + 1);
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
      <PasswordField
        key={generation}
        label={t("password.label")}
        invalid={prompt.incorrect}
        autoFocus
        onChange={setText}
        onEnter={() => text !== "" && answer(text)}
      />
      {prompt.incorrect && (
        <p role="alert" className="field-error">
          {t("password.incorrect")}
        </p>
      )}
    </Dialog>
  );
}
