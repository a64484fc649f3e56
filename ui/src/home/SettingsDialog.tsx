import { Button } from "../controls/Button";
import { Dialog } from "../controls/Dialog";
import { FieldRow } from "../controls/FieldRow";
import { MenuButton } from "../controls/MenuButton";
import { LANGUAGES, LOCALE_CODES, useI18n } from "../i18n";
import { useThemeStore, type ThemePref } from "../theme/themeStore";
import { UpdateRow } from "../update/UpdateRow";

const THEMES: ThemePref[] = ["system", "light", "dark"];

/** Language and theme; the rows about the application come with the full dialog. */
export function SettingsDialog({ onClose }: { onClose(): void }) {
  const { t, locale, setLocale } = useI18n();
  const pref = useThemeStore((s) => s.pref);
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
      <UpdateRow />
    </Dialog>
  );
}
