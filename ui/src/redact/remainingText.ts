// Where the text of a tab's last redaction is still found outside page
// content. It is kept per tab until the document holds the text nowhere:
// asked of the back end again whenever the document's revision moved on, and
// taken out, on the person's confirmation, of the places the program can
// change itself (bookmark titles, form fields, links and comments). The
// document properties and metadata go with the hidden-information removal.
import { create } from "zustand";
import { pdfRedactRemaining, pdfRedactRemoveRemaining } from "../client/commands";
import { confirmDialog } from "../client/shellOps";
import type { RemainingPlace } from "../client/types";
import { showToast, useDocumentStore } from "../documents/documentStore";
import type { Translator } from "../i18n";
import { errorCodeOf, toolErrorKey } from "../tools";

export interface RemainingText {
  /** The texts of the marks the redaction applied. */
  texts: readonly string[];
  places: readonly RemainingPlace[];
  /** The document revision the places were learnt at. */
  revision: number;
}

export const useRemainingStore = create<{ byTab: Readonly<Record<string, RemainingText>> }>(() => ({ byTab: {} }));

/** The places the back end takes the text out of itself. */
const TAKEN_OUT_HERE: readonly RemainingPlace[] = ["bookmarks", "fields", "links", "annotations"];

export const placesTakenOutHere = (places: readonly RemainingPlace[]) =>
  places.filter((place) => TAKEN_OUT_HERE.includes(place));

/** Document properties and metadata: removed in the hidden-information panel. */
export const placesOfHiddenInformation = (places: readonly RemainingPlace[]) =>
  places.filter((place) => !TAKEN_OUT_HERE.includes(place));

const docOf = (tabKey: string) => useDocumentStore.getState().tabs.find((tab) => tab.key === tabKey)?.doc ?? null;

/** Records where the texts remain at a revision; nowhere (or no texts) forgets the tab. */
export function noteRemaining(
  tabKey: string,
  texts: readonly string[],
  places: readonly RemainingPlace[],
  revision: number,
): void {
  useRemainingStore.setState((s) => {
    const byTab = { ...s.byTab };
    if (places.length === 0 || texts.length === 0) delete byTab[tabKey];
    else byTab[tabKey] = { texts: [...texts], places: [...places], revision };
    return { byTab };
  });
}

/** Closed tabs' entries go with them. */
export function forgetRemaining(tabKeys: readonly string[]): void {
  const known = useRemainingStore.getState().byTab;
  if (!tabKeys.some((key) => Object.prototype.hasOwnProperty.call(known, key))) return;
  useRemainingStore.setState((s) => {
    const byTab = { ...s.byTab };
    for (const key of tabKeys) delete byTab[key];
    return { byTab };
  });
}

/**
 * Asks the back end where the texts are now when the document moved on since
 * they were last looked for. A failed answer keeps what was known.
 */
export async function recheckRemaining(tabKey: string): Promise<void> {
  const entry = useRemainingStore.getState().byTab[tabKey];
  const doc = docOf(tabKey);
  if (!entry || !doc || entry.revision === doc.revision) return;
  try {
    const places = await pdfRedactRemaining(doc.id, [...entry.texts]);
    if (useRemainingStore.getState().byTab[tabKey] !== entry) return;
    noteRemaining(tabKey, entry.texts, places, doc.revision);
  } catch {
    // Asked again at the next revision.
  }
}

/**
 * Takes the texts out of the places the program changes itself, once the
 * person confirmed it; the places left (properties, metadata) stay named.
 */
export async function takeOutRemainingText(tabKey: string, { t }: Pick<Translator, "t">): Promise<void> {
  const entry = useRemainingStore.getState().byTab[tabKey];
  const doc = docOf(tabKey);
  if (!entry || !doc) return;
  const places = placesTakenOutHere(entry.places).map((place) => t(`redact.place.${place}`));
  if (places.length === 0) return;
  const confirmed = await confirmDialog(
    t("redact.takeOutBody", { places: places.join(", ") }),
    t("redact.takeOutConfirm"),
    t("common.cancel"),
    { title: t("redact.takeOutTitle"), kind: "warning" },
  );
  if (!confirmed) return;
  try {
    const answer = await pdfRedactRemoveRemaining(doc.id, [...entry.texts]);
    useDocumentStore.getState().applyState(answer.state);
    noteRemaining(tabKey, entry.texts, answer.remaining, answer.state.revision);
    showToast("redact.takenOut");
  } catch (error) {
    const code = errorCodeOf(error);
    // Those places no longer hold it (changed meanwhile): look again.
    if (code === "NOTHING_TO_REMOVE") noteRemaining(tabKey, entry.texts, entry.places, -1);
    else showToast(toolErrorKey(code, "redact.takeOutFailed"));
    void recheckRemaining(tabKey);
  }
}
