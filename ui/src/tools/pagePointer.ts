// Which tool panel needs the pointer on the pages: while its owner is the
// open panel, the form layer steps aside so that presses reach the tool's
// own layer. The annotation tools claim it with a drawing tool chosen, the
// signing panel while it places something; "" or null gives it back.
import { create } from "zustand";

export const usePagePointer = create<{ owner: string | null }>(() => ({ owner: null }));

export function claimPagePointer(owner: string | null): void {
  if (usePagePointer.getState().owner !== owner) usePagePointer.setState({ owner: owner || null });
}

/** Whether the form layer takes input while `panel` is open and `owner` holds the pointer. */
export function formsTakeInput(panel: string | null, owner: string | null): boolean {
  if (panel === "edit") return false;
  return owner === null || owner !== panel;
}
