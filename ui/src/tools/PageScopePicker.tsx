import { useId } from "react";
import { FieldRow } from "../controls/FieldRow";
import { SelectMenu } from "../controls/SelectMenu";
import { useI18n } from "../i18n";
import { checkPageRanges, type PageScope } from "./pageScope";

export interface PageScopePickerProps {
  scope: PageScope;
  custom: string;
  /** The resolved pages are unusable. */
  invalid: boolean;
  /** The document's page count, for the message about pages it does not have. */
  pageCount: number;
  onScope(scope: PageScope): void;
  onCustom(text: string): void;
}

/** All pages, the current page or a typed range; a range the document cannot give is marked and explained. */
export function PageScopePicker({ scope, custom, invalid, pageCount, onScope, onCustom }: PageScopePickerProps) {
  const { t } = useI18n();
  const inputId = useId();
  const typed = custom.trim() !== "";
  const marked = scope === "custom" && invalid && typed;
  const checked = marked ? checkPageRanges(custom, pageCount) : null;
  const outside = checked !== null && "error" in checked && checked.error === "outside";
  return (
    <div className="page-scope">
      <FieldRow label={t("convert.pages")}>
        <SelectMenu<PageScope>
          label={t("convert.pages")}
          value={scope}
          onChange={onScope}
          choices={[
            { value: "all", label: t("convert.allPages") },
            { value: "current", label: t("convert.currentPage") },
            { value: "custom", label: t("convert.customPages") },
          ]}
        />
      </FieldRow>
      {scope === "custom" && (
        <>
          <input
            id={inputId}
            className="text-field page-scope-input"
            placeholder="1-3, 5"
            aria-label={t("convert.customPages")}
            aria-invalid={marked}
            spellCheck={false}
            autoComplete="off"
            value={custom}
            onChange={(event) => onCustom(event.target.value)}
          />
          {outside && (
            <p className="field-error" role="alert" data-range-error>
              {t("convert.rangeOutside", { total: pageCount })}
            </p>
          )}
        </>
      )}
    </div>
  );
}
