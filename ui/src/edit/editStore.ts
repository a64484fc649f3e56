// The content editor's state, one per interface: the tool, the style of new
// text, and what the user is working on (a selected object, an open text box,
// a drawn link area). Each of the last three belongs to one tab and page;
// layers and panels ignore those of other tabs and pages.
import { create } from "zustand";
import type { Rect } from "../client/types";
import type { FontFamily } from "../controls/fontChoices";

export type EditTool = "select" | "text" | "whiteout" | "link";

export interface EditSelection {
  tabKey: string;
  page: number;
  /** The object's index and kind as the back end lists them. */
  index: number;
  kind: "text" | "image";
}

export interface TextDraft {
  tabKey: string;
  page: number;
  /** View-space point of the box's top left. */
  x: number;
  y: number;
  text: string;
  /** Set when the box edits an existing text object. */
  index?: number;
  /** The edited object's width in points. */
  width?: number;
  /** The edited object's font size and colour, when it has them. */
  fontSize?: number;
  color?: string;
}

export interface LinkArea {
  tabKey: string;
  page: number;
  rect: Rect;
}

export interface EditStoreState {
  tool: EditTool;
  font: FontFamily;
  size: number;
  color: string;
  selected: EditSelection | null;
  draft: TextDraft | null;
  link: LinkArea | null;
  setTool(tool: EditTool): void;
  /** Drops the selection, the text box and the link area. */
  clearWork(): void;
}

export const useEditStore = create<EditStoreState>((set) => ({
  tool: "select",
  font: "sans",
  size: 14,
  color: "#1c1c1e",
  selected: null,
  draft: null,
  link: null,
  setTool: (tool) => set({ tool, selected: null, draft: null }),
  clearWork: () => set({ selected: null, draft: null, link: null }),
}));

export const EditStore = useEditStore;
