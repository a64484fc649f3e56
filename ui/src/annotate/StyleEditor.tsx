// The rows that set an annotation tool's or an annotation's look: colour,
// fill, width, font size and opacity.
import { ColorField } from "../controls/ColorField";
import { FieldRow } from "../controls/FieldRow";
import { SelectMenu } from "../controls/SelectMenu";
import { useI18n } from "../i18n";
import {
  choicesWith,
  COLOR_CHOICES,
  FONT_SIZE_CHOICES,
  nearestOpacity,
  OPACITY_CHOICES,
  styleRows,
  WIDTH_CHOICES,
  type ToolStyle,
} from "./annotateStyles";

export interface StyleEditorProps {
  /** The tool or annotation kind whose rows show. */
  kind: string;
  /** The current look; a null colour hides the colour row. */
  value: Omit<ToolStyle, "color"> & { color: string | null };
  /** Only the opacity row (image stamps). */
  opacityOnly?: boolean;
  onChange(change: Partial<ToolStyle>): void;
}

export function StyleEditor({ kind, value, opacityOnly, onChange }: StyleEditorProps) {
  const { t } = useI18n();
  const rows = opacityOnly ? { width: false, fill: false, fontSize: false } : styleRows(kind);
  const points = (n: number) => ({ value: n, label: `${n} pt` });
  return (
    <div className="annot-style" data-style-editor={kind}>
      {!opacityOnly && value.color !== null && (
        <FieldRow label={t(kind === "freetext" ? "annotate.textColor" : "annotate.color")}>
          <ColorField
            label={t(kind === "freetext" ? "annotate.textColor" : "annotate.color")}
            value={value.color}
            swatches={COLOR_CHOICES}
            onChange={(color) => onChange({ color })}
          />
        </FieldRow>
      )}
      {rows.fill && (
        <FieldRow label={t("annotate.fill")}>
          <span className="annot-fill">
            <button
              type="button"
              className="annot-fill-none"
              aria-pressed={value.fill === null}
              onClick={() => onChange({ fill: null })}
            >
              {t("annotate.none")}
            </button>
            <ColorField
              label={t("annotate.fill")}
              value={value.fill ?? ""}
              swatches={COLOR_CHOICES}
              onChange={(fill) => onChange({ fill })}
            />
          </span>
        </FieldRow>
      )}
      {rows.width && (
        <FieldRow label={t("annotate.width")}>
          <SelectMenu
            label={t("annotate.width")}
            value={value.width}
            choices={choicesWith(WIDTH_CHOICES, value.width).map(points)}
            onChange={(width) => onChange({ width })}
          />
        </FieldRow>
      )}
      {rows.fontSize && (
        <FieldRow label={t("annotate.fontSize")}>
          <SelectMenu
            label={t("annotate.fontSize")}
            value={value.fontSize}
            choices={choicesWith(FONT_SIZE_CHOICES, value.fontSize).map(points)}
            onChange={(fontSize) => onChange({ fontSize })}
          />
        </FieldRow>
      )}
      <FieldRow label={t("annotate.opacity")}>
        <SelectMenu
          label={t("annotate.opacity")}
          value={nearestOpacity(value.opacity)}
          choices={OPACITY_CHOICES.map((o) => ({ value: o, label: `${Math.round(o * 100)}%` }))}
          onChange={(opacity) => onChange({ opacity })}
        />
      </FieldRow>
    </div>
  );
}
