import { ChevronRight } from "lucide-react";
import { useEffect, useState } from "react";
import { appInfo, appLicenses } from "../client/commands";
import type { AppInfo } from "../client/types";
import { Button } from "../controls/Button";
import { Dialog } from "../controls/Dialog";
import { FieldRow } from "../controls/FieldRow";
import { MenuButton } from "../controls/MenuButton";
import { LANGUAGES, LOCALE_CODES, useI18n } from "../i18n";
import { useThemeStore, type ThemePref } from "../theme/themeStore";
import { UpdateRow } from "../update/UpdateRow";

const THEMES: ThemePref[] = ["system", "light", "dark"];

/** "PDFium" and the library's version words without their first "chromium/". */
export function engineText(pdfium: string | null | undefined): string {
  const words = (pdfium ?? "").replace("chromium/", "").trim();
  if (words === "") return "PDFium";
  // A version text that names the engine itself is shown as it is.
  return /^pdfium\b/i.test(words) ? words : `PDFium ${words}`;
}

/** The open-source licences, read the first time the box opens. */
function Licenses() {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const [text, setText] = useState<string | null>(null);
  useEffect(() => {
    if (!open || text !== null) return;
    let live = true;
    appLicenses().then(
      (value) => live && setText(value),
      () => live && setText(""),
    );
    return () => {
      live = false;
    };
  }, [open, text]);
  return (
    <div className="settings-licenses">
      <button type="button" className="disclosure" aria-expanded={open} onClick={() => setOpen(!open)}>
        <ChevronRight size={14} aria-hidden="true" style={{ transform: open ? "rotate(90deg)" : undefined }} />
        {t("about.licenses")}
      </button>
      {open && (
        <pre className="settings-licenses-text" tabIndex={0}>
          {text === null ? "" : `${t("about.licensesIntro")}\n\n${text}`}
        </pre>
      )}
    </div>
  );
}

/** Language and theme, then what the program is: version, PDF engine, data folder and licences. */
export function SettingsDialog({ onClose }: { onClose(): void }) {
  const { t, locale, setLocale } = useI18n();
  const pref = useThemeStore((s) => s.pref);
  const [info, setInfo] = useState<AppInfo | null>(null);
  useEffect(() => {
    let live = true;
    appInfo().then(
      (value) => live && setInfo(value),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return (
    <Dialog title={t("settings.title")} onClose={onClose} width={560} footer={<Button onClick={onClose}>{t("common.close")}</Button>}>
      <FieldRow label={t("settings.language")}>
        <MenuButton
          label={t("settings.language")}
          align="end"
          triggerClassName="select-trigger"
          trigger={<span className="select-trigger-text">{LANGUAGES[locale].ownName}</span>}
          items={LOCALE_CODES.map((code) => ({
            id: code,
            label: LANGUAGES[code].ownName,
            checked: code === locale,
            onSelect: () => setLocale(code),
          }))}
        />
      </FieldRow>
      <FieldRow label={t("settings.theme")}>
        <div role="radiogroup" aria-label={t("settings.theme")} className="radio-group">
          {THEMES.map((theme) => (
            <button
              key={theme}
              type="button"
              role="radio"
              aria-checked={pref === theme}
              className="radio"
              onClick={() => useThemeStore.getState().set(theme)}
            >
              <span className="radio-mark" />
              {t(`theme.${theme}`)}
            </button>
          ))}
        </div>
      </FieldRow>
      <hr className="settings-separator" />
      <FieldRow label={t("about.version")}>
        <span className="settings-value" data-about="version">{info?.version ?? ""}</span>
      </FieldRow>
      <UpdateRow />
      <FieldRow label={t("about.engine")}>
        <span className="settings-value" data-about="engine">{info ? engineText(info.pdfium) : ""}</span>
      </FieldRow>
      <FieldRow label={t("about.dataFolder")}>
        <span className="settings-value settings-path" data-about="dataFolder" title={info?.dataDir}>
          {info?.dataDir ?? ""}
        </span>
      </FieldRow>
      <Licenses />
    </Dialog>
  );
}
