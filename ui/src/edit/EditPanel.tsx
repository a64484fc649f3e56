import { FilePenLine, ImagePlus, Link2, MousePointer2, Square, Type } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { pdfContentAddImage, pdfContentAddLink, pdfContentReplaceImage } from "../client/commands";
import { Button } from "../controls/Button";
import { ColorField } from "../controls/ColorField";
import { FieldRow } from "../controls/FieldRow";
import { fontChoices, type FontFamily } from "../controls/fontChoices";
import { NumberField } from "../controls/NumberField";
import { menuIsOpen } from "../controls/openMenu";
import { pickImageFile } from "../controls/pickImageFile";
import { SelectMenu } from "../controls/SelectMenu";
import { useDocumentStore } from "../documents/documentStore";
import { useI18n } from "../i18n";
import { ToolPanelRegistry } from "../registries";
import { isTextEntry } from "../shortcuts/textEntry";
import { runEditCommand } from "../tools/errorTexts";
import { useContentObjects } from "./contentObjectCache";
import { deleteSelected, restyleText } from "./editActions";
import { linkChoice, shownFontSize } from "./editRules";
import { useEditStore, type EditTool } from "./editStore";
import "./EditLayer";

type Busy = "image" | "text" | "replace" | "delete" | "link" | null;

const TOOLS: { tool: EditTool; labelKey: string; icon: typeof Type }[] = [
  { tool: "select", labelKey: "edit.select", icon: MousePointer2 },
  { tool: "text", labelKey: "edit.addText", icon: Type },
  { tool: "whiteout", labelKey: "edit.whiteout", icon: Square },
  { tool: "link", labelKey: "edit.link", icon: Link2 },
];

/**
 * The content-edit panel: the tools, the style of new text, the restyle,
 * replacement and deletion of the selected object, and the target of a drawn
 * link area. Closing the panel or turning it to another tab drops the
 * selection, the text box and the link area.
 */
export function EditPanel({ tabKey }: { tabKey: string }) {
  const { t } = useI18n();
  const tab = useDocumentStore((s) => s.tabs.find((x) => x.key === tabKey) ?? null);
  const tool = useEditStore((s) => s.tool);
  const selected = useEditStore((s) => s.selected);
  const link = useEditStore((s) => s.link);
  const [busy, setBusy] = useState<Busy>(null);

  useEffect(() => () => useEditStore.getState().clearWork(), [tabKey]);
  useEffect(() => installEditKeys(tabKey), [tabKey]);

  if (!tab) return null;
  const doc = tab.doc.id;
  const mySelection = selected?.tabKey === tabKey ? selected : null;
  const myLink = link?.tabKey === tabKey ? link : null;

  async function run(which: Exclude<Busy, null>, action: () => Promise<unknown>) {
    if (busy) return;
    setBusy(which);
    try {
      await action();
    } finally {
      setBusy(null);
    }
  }

  const addImage = () =>
    run("image", async () => {
      const path = await pickImageFile();
      if (path === null) return;
      const page = useDocumentStore.getState().tabs.find((x) => x.key === tabKey)?.view.page ?? 0;
      if (await runEditCommand(() => pdfContentAddImage(doc, page, path))) useEditStore.getState().setTool("select");
    });

  return (
    <div className="tool-form" data-panel="edit">
      <section className="tool-form-section">
        <span className="tool-form-label" id="edit-tool-label">
          {t("edit.tool")}
        </span>
        <div className="edit-tools" role="group" aria-labelledby="edit-tool-label">
          {TOOLS.map(({ tool: value, labelKey, icon: Icon }) => (
            <button
              key={value}
              type="button"
              className="btn btn-secondary edit-tool"
              data-edit-tool={value}
              aria-pressed={tool === value}
              onClick={() => useEditStore.getState().setTool(value)}
            >
              <Icon size={16} aria-hidden="true" />
              {t(labelKey)}
            </button>
          ))}
        </div>
        <div className="tool-form-actions">
          <Button busy={busy === "image"} disabled={busy !== null && busy !== "image"} onClick={() => void addImage()}>
            <ImagePlus size={16} aria-hidden="true" />
            {t("edit.addImage")}
          </Button>
        </div>
      </section>
      {tool === "text" && <NewTextStyle />}
      {tool === "select" && mySelection && (
        <SelectedObject
          doc={doc}
          revision={tab.doc.revision}
          page={mySelection.page}
          index={mySelection.index}
          busy={busy}
          run={run}
        />
      )}
      {myLink && <LinkForm key={`${myLink.page}:${myLink.rect.x}:${myLink.rect.y}`} doc={doc} pageCount={tab.doc.pageCount} busy={busy} run={run} />}
    </div>
  );
}

function Section({ children, label }: { children: ReactNode; label?: string }) {
  return (
    <section className="tool-form-section" data-edit-section={label}>
      {children}
    </section>
  );
}

function NewTextStyle() {
  const { t } = useI18n();
  const font = useEditStore((s) => s.font);
  const size = useEditStore((s) => s.size);
  const color = useEditStore((s) => s.color);
  return (
    <Section label="style">
      <FieldRow label={t("edit.font")}>
        <SelectMenu<FontFamily>
          label={t("edit.font")}
          value={font}
          choices={fontChoices.map((choice) => ({ value: choice.value, label: t(choice.labelKey) }))}
          onChange={(value) => useEditStore.setState({ font: value })}
        />
      </FieldRow>
      <FieldRow label={t("edit.size")}>
        <NumberField label={t("edit.size")} value={size} min={2} max={400} suffix="pt" onChange={(value) => useEditStore.setState({ size: value })} />
      </FieldRow>
      <FieldRow label={t("edit.color")}>
        <ColorField label={t("edit.color")} value={color} onChange={(value) => useEditStore.setState({ color: value })} />
      </FieldRow>
    </Section>
  );
}

interface ActionProps {
  busy: Busy;
  run(which: Exclude<Busy, null>, action: () => Promise<unknown>): Promise<void>;
}

function SelectedObject({ doc, revision, page, index, busy, run }: ActionProps & { doc: number; revision: number; page: number; index: number }) {
  const { t } = useI18n();
  const objects = useContentObjects(doc, revision, page, true);
  const object = objects?.find((o) => o.index === index) ?? null;
  if (!object) return null;
  const text = object.text ?? "";
  const restyle = (change: { size: number } | { color: string }) =>
    void run("text", () => restyleText(doc, page, index, { text, ...change }));
  const canRestyle = object.kind === "text" && text !== "" && busy === null;
  return (
    <Section label="selected">
      {object.kind === "text" && (
        <>
          <FieldRow label={t("edit.size")}>
            <NumberField
              label={t("edit.size")}
              value={shownFontSize(object.fontSize)}
              min={2}
              max={400}
              suffix="pt"
              disabled={!canRestyle}
              onChange={(size) => restyle({ size })}
            />
          </FieldRow>
          <FieldRow label={t("edit.color")}>
            <fieldset className="edit-fieldset" disabled={!canRestyle}>
              <ColorField label={t("edit.color")} value={object.color ?? "#000000"} onChange={(color) => restyle({ color })} />
            </fieldset>
          </FieldRow>
        </>
      )}
      <div className="tool-form-actions">
        {object.kind === "image" && (
          <Button
            busy={busy === "replace"}
            disabled={busy !== null && busy !== "replace"}
            onClick={() =>
              void run("replace", async () => {
                const path = await pickImageFile();
                if (path !== null) await runEditCommand(() => pdfContentReplaceImage(doc, page, index, path));
              })
            }
          >
            {t("edit.replaceImage")}
          </Button>
        )}
        <Button
          variant="danger"
          busy={busy === "delete"}
          disabled={busy !== null && busy !== "delete"}
          onClick={() => void run("delete", () => deleteSelected(doc))}
        >
          {t("edit.delete")}
        </Button>
      </div>
    </Section>
  );
}

function LinkForm({ doc, pageCount, busy, run }: ActionProps & { doc: number; pageCount: number }) {
  const { t } = useI18n();
  const [address, setAddress] = useState("");
  const [pageText, setPageText] = useState("");
  const choice = linkChoice(address, pageText, pageCount);
  const addressTyped = address.trim() !== "";

  const confirm = () => {
    const area = useEditStore.getState().link;
    if (!choice || !area || busy) return;
    void run("link", async () => {
      const state = await runEditCommand(() => pdfContentAddLink(doc, area.page, { rect: area.rect, ...choice }));
      if (state && useEditStore.getState().link === area) useEditStore.setState({ link: null });
    });
  };
  // Enter confirms; Escape in either field drops the area, as it does outside the fields.
  const onFieldKey = (event: { key: string; preventDefault(): void; stopPropagation(): void }) => {
    if (event.key === "Enter") {
      event.preventDefault();
      confirm();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      useEditStore.setState({ link: null });
    }
  };
  return (
    <Section label="link">
      <label className="tool-form-label" htmlFor="edit-link-url">
        {t("edit.linkUrl")}
      </label>
      <input
        id="edit-link-url"
        className="text-field"
        type="url"
        placeholder="https://"
        autoFocus
        value={address}
        onChange={(event) => setAddress(event.target.value)}
        onKeyDown={onFieldKey}
      />
      <label className="tool-form-label" htmlFor="edit-link-page">
        {t("edit.linkPage")}
      </label>
      <input
        id="edit-link-page"
        className="text-field"
        type="text"
        inputMode="numeric"
        disabled={addressTyped}
        value={pageText}
        onChange={(event) => setPageText(event.target.value.replace(/\D/g, ""))}
        onKeyDown={onFieldKey}
      />
      <div className="tool-form-actions">
        <Button variant="primary" busy={busy === "link"} disabled={!choice || (busy !== null && busy !== "link")} onClick={confirm}>
          {t("edit.addLinkConfirm")}
        </Button>
        <Button onClick={() => useEditStore.setState({ link: null })}>{t("common.cancel")}</Button>
      </div>
    </Section>
  );
}

/** Keys meant for an open dialog or menu, which close themselves on Escape. */
function elsewhere(): boolean {
  return document.querySelector("[role=dialog]") !== null || menuIsOpen();
}

/**
 * The panel's keys, outside text fields, dialogs and menus: Escape drops the selection and the
 * link area (with neither, it is left to the window, which closes the panel);
 * Delete or Backspace deletes the selected object of this tab.
 */
function installEditKeys(tabKey: string): () => void {
  const onKey = (event: KeyboardEvent) => {
    if (event.defaultPrevented || isTextEntry(event.target) || elsewhere()) return;
    const store = useEditStore.getState();
    if (event.key === "Escape") {
      if (store.selected === null && store.link === null) return;
      event.preventDefault();
      event.stopPropagation();
      useEditStore.setState({ selected: null, link: null });
    } else if ((event.key === "Delete" || event.key === "Backspace") && store.selected?.tabKey === tabKey) {
      const tab = useDocumentStore.getState().tabs.find((x) => x.key === tabKey);
      if (!tab) return;
      event.preventDefault();
      event.stopPropagation();
      void deleteSelected(tab.doc.id);
    }
  };
  window.addEventListener("keydown", onKey, true);
  return () => window.removeEventListener("keydown", onKey, true);
}

ToolPanelRegistry.register({
  id: "edit",
  order: 30,
  labelKey: "edit.title",
  icon: FilePenLine,
  Panel: EditPanel,
  shortcut: "mod+e",
});
