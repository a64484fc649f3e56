import { Stamp } from "lucide-react";
import { useState, type KeyboardEvent } from "react";
import { pdfStampBackground, pdfStampRemove, pdfStampText, pdfStampWatermark } from "../client/commands";
import type { DocumentId, DocumentState, StampKind, StampSlot } from "../client/types";
import { Button } from "../controls/Button";
import { ColorField } from "../controls/ColorField";
import { FieldRow } from "../controls/FieldRow";
import { fontChoices, type FontFamily } from "../controls/fontChoices";
import { NumberField } from "../controls/NumberField";
import { pickImageFile } from "../controls/pickImageFile";
import { SelectMenu } from "../controls/SelectMenu";
import { Switch } from "../controls/Switch";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { ToolPanelRegistry } from "../registries";
import { runEditCommand } from "../tools/errorTexts";
import { PageScopePicker } from "../tools/PageScopePicker";
import { resolvePageScope, type PageScope } from "../tools/pageScope";
import { baseName } from "../util/paths";
import {
  canAddStamp,
  defaultStampSettings,
  formatSample,
  isTextKind,
  NUMBER_FORMATS,
  STAMP_KINDS,
  STAMP_SLOTS,
  START_LIMITS,
  stampRequest,
  todayText,
  type MarkType,
  type NumberFormat,
  type StampRequest,
  type StampSettings,
  withKind,
} from "./stampForm";
import { usePresentStamps } from "./usePresentStamps";

function sendStamp(doc: DocumentId, request: StampRequest) {
  if (request.command === "text") return pdfStampText(doc, request.options);
  if (request.command === "watermark") return pdfStampWatermark(doc, request.options);
  return pdfStampBackground(doc, request.color, request.pages);
}

/** Settings belong to one tab and start afresh whenever the panel opens. */
export function StampPanel({ tabKey }: { tabKey: string }) {
  return <StampForm key={tabKey} tabKey={tabKey} />;
}

function StampForm({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const tab = useDocumentStore((s) => s.tabs.find((x) => x.key === tabKey) ?? null);
  const present = usePresentStamps(tab?.doc ?? null);
  const [settings, setSettings] = useState<StampSettings>(defaultStampSettings);
  const [scope, setScope] = useState<PageScope>("all");
  const [custom, setCustom] = useState("");
  const [busy, setBusy] = useState<"add" | "remove" | null>(null);
  if (!tab) return null;

  const change = (part: Partial<StampSettings>) => setSettings((previous) => ({ ...previous, ...part }));
  const pageCount = tab.doc.pageCount;
  const pages = resolvePageScope(scope, tab.view.page, custom, pageCount);
  const { kind } = settings;
  const addEnabled = busy === null && canAddStamp(settings, pages);
  const pageOfTemplate = t("stamp.pageOfTemplate");

  async function run(action: "add" | "remove", call: (doc: DocumentId) => Promise<DocumentState>) {
    const doc = useDocumentStore.getState().tabs.find((x) => x.key === tabKey)?.doc.id;
    if (doc === undefined) return;
    setBusy(action);
    try {
      await runEditCommand(() => call(doc));
    } finally {
      setBusy(null);
    }
  }
  const add = () => {
    if (!addEnabled || pages === "invalid") return;
    const request = stampRequest(settings, pages, pageOfTemplate, todayText(new Date()));
    void run("add", (doc) => sendStamp(doc, request));
  };
  const remove = () => {
    if (busy !== null) return;
    void run("remove", (doc) => pdfStampRemove(doc, [kind]));
  };
  // Enter in a text field adds the stamp, as the add button would.
  const addOnEnter = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter" && !event.nativeEvent.isComposing) {
      event.preventDefault();
      add();
    }
  };
  const textInput = (label: string, value: string, onChange: (text: string) => void) => (
    <FieldRow key={label} label={label}>
      <input
        type="text"
        className="text-field stamp-text"
        aria-label={label}
        spellCheck={false}
        autoComplete="off"
        value={value}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={addOnEnter}
      />
    </FieldRow>
  );
  const slotMenu = (value: StampSlot, onChange: (slot: StampSlot) => void) => (
    <FieldRow label={t("stamp.position")}>
      <SelectMenu<StampSlot>
        label={t("stamp.position")}
        value={value}
        onChange={onChange}
        choices={STAMP_SLOTS.map((slot) => ({ value: slot, label: t(`stamp.slot.${slot}`) }))}
      />
    </FieldRow>
  );
  const numberRow = (
    labelKey: string,
    value: number,
    min: number,
    max: number,
    onChange: (value: number) => void,
    suffix?: string,
    step?: number,
  ) => (
    <FieldRow label={t(labelKey)}>
      <NumberField label={t(labelKey)} value={value} min={min} max={max} step={step} suffix={suffix} onChange={onChange} />
    </FieldRow>
  );
  const colorRow = (label: string, value: string, onChange: (color: string) => void) => (
    <div className="stamp-color">
      <span className="field-row-label">{label}</span>
      <ColorField label={label} value={value} onChange={onChange} />
    </div>
  );
  const fontRow = (
    <FieldRow label={t("edit.font")}>
      <SelectMenu<FontFamily>
        label={t("edit.font")}
        value={settings.font}
        onChange={(font) => change({ font })}
        choices={fontChoices.map((choice) => ({ value: choice.value, label: t(choice.labelKey) }))}
      />
    </FieldRow>
  );
  const startRow = numberRow(
    "stamp.start",
    settings.start,
    0,
    kind === "bates" ? START_LIMITS.bates : START_LIMITS.pageNumber,
    (start) => change({ start: Math.round(start) }),
  );

  async function chooseImage() {
    const path = await pickImageFile();
    if (path !== null) change({ markImage: path });
  }

  return (
    <div className="tool-form" data-panel="stamp" data-stamp-kind={kind}>
      <FieldRow label={t("stamp.kind")}>
        <SelectMenu<StampKind>
          label={t("stamp.kind")}
          value={kind}
          onChange={(next) => setSettings((previous) => withKind(previous, next))}
          choices={STAMP_KINDS.map((value) => ({ value, label: t(`stamp.kinds.${value}`) }))}
        />
      </FieldRow>

      {kind === "header" && (
        <section className="tool-form-section" data-stamp-section="header">
          {STAMP_SLOTS.map((slot, at) =>
            textInput(t(`stamp.slot.${slot}`), settings.headers[at], (text) =>
              change({ headers: settings.headers.map((old, i) => (i === at ? text : old)) }),
            ),
          )}
          <p className="tool-form-label">{t("stamp.dateHint")}</p>
        </section>
      )}

      {kind === "pageNumber" && (
        <section className="tool-form-section" data-stamp-section="pageNumber">
          <FieldRow label={t("stamp.format")}>
            <SelectMenu<NumberFormat>
              label={t("stamp.format")}
              value={settings.format}
              onChange={(format) => change({ format })}
              choices={NUMBER_FORMATS.map((value) => ({ value, label: formatSample(value, pageOfTemplate) }))}
            />
          </FieldRow>
          {slotMenu(settings.numberSlot, (numberSlot) => change({ numberSlot }))}
          {startRow}
        </section>
      )}

      {kind === "bates" && (
        <section className="tool-form-section" data-stamp-section="bates">
          {textInput(t("stamp.prefix"), settings.prefix, (prefix) => change({ prefix }))}
          {textInput(t("stamp.suffix"), settings.suffix, (suffix) => change({ suffix }))}
          {startRow}
          {numberRow("stamp.digits", settings.digits, 1, 12, (digits) => change({ digits: Math.round(digits) }))}
          {slotMenu(settings.batesSlot, (batesSlot) => change({ batesSlot }))}
        </section>
      )}

      {isTextKind(kind) && (
        <section className="tool-form-section" data-stamp-section="text-style">
          {fontRow}
          {numberRow("edit.size", settings.size, 4, 144, (size) => change({ size }), "pt")}
          {colorRow(t("edit.color"), settings.color, (color) => change({ color }))}
          {numberRow("stamp.margin", settings.margin, 0, 100, (margin) => change({ margin }), "mm")}
        </section>
      )}

      {kind === "watermark" && (
        <section className="tool-form-section" data-stamp-section="watermark">
          <FieldRow label={t("stamp.markType")}>
            <SelectMenu<MarkType>
              label={t("stamp.markType")}
              value={settings.markType}
              onChange={(markType) => change({ markType })}
              choices={[
                { value: "text", label: t("stamp.markText") },
                { value: "image", label: t("stamp.markImage") },
              ]}
            />
          </FieldRow>
          {settings.markType === "text" ? (
            <>
              {textInput(t("stamp.markText"), settings.markText, (markText) => change({ markText }))}
              {fontRow}
              {numberRow("edit.size", settings.markSize, 6, 400, (markSize) => change({ markSize }), "pt")}
              {colorRow(t("edit.color"), settings.markColor, (markColor) => change({ markColor }))}
            </>
          ) : (
            <>
              <FieldRow label={t("stamp.markImage")}>
                <Button onClick={() => void chooseImage()}>
                  <span className="stamp-image-name" data-stamp-image>
                    {settings.markImage !== null ? baseName(settings.markImage) : t("stamp.chooseImage")}
                  </span>
                </Button>
              </FieldRow>
              {numberRow("stamp.scale", settings.markWidth, 2, 100, (markWidth) => change({ markWidth }), "%")}
            </>
          )}
          {numberRow("stamp.opacity", settings.opacity, 1, 100, (opacity) => change({ opacity }), "%")}
          {numberRow("stamp.rotation", settings.rotation, -180, 180, (rotation) => change({ rotation }), "°", 15)}
          <FieldRow label={t("stamp.behind")}>
            <Switch label={t("stamp.behind")} checked={settings.behind} onChange={(behind) => change({ behind })} />
          </FieldRow>
        </section>
      )}

      {kind === "background" && (
        <section className="tool-form-section" data-stamp-section="background">
          {colorRow(t("stamp.kinds.background"), settings.background, (background) => change({ background }))}
        </section>
      )}

      <section className="tool-form-section">
        <PageScopePicker
          scope={scope}
          custom={custom}
          invalid={pages === "invalid"}
          pageCount={pageCount}
          onScope={setScope}
          onCustom={setCustom}
        />
      </section>
      <div className="tool-actions">
        {present.includes(kind) && (
          <Button variant="danger" busy={busy === "remove"} disabled={busy !== null} onClick={remove}>
            {t("stamp.remove")}
          </Button>
        )}
        <Button variant="primary" busy={busy === "add"} disabled={!addEnabled} onClick={add}>
          {t("stamp.add")}
        </Button>
      </div>
    </div>
  );
}

ToolPanelRegistry.register({ id: "stamp", order: 40, labelKey: "stamp.title", icon: Stamp, Panel: StampPanel });
