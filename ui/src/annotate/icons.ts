import {
  ArrowUpRight,
  Circle,
  Highlighter,
  Image,
  MessageSquare,
  Minus,
  MousePointer2,
  PenLine,
  Square,
  Stamp,
  StickyNote,
  Strikethrough,
  Type,
  Underline,
  type LucideIcon,
} from "lucide-react";
import type { Tool } from "./annotateStyles";

export const TOOL_ICONS: Readonly<Record<Tool, LucideIcon>> = {
  select: MousePointer2,
  highlight: Highlighter,
  underline: Underline,
  strikeout: Strikethrough,
  note: StickyNote,
  ink: PenLine,
  freetext: Type,
  square: Square,
  circle: Circle,
  line: Minus,
  arrow: ArrowUpRight,
  stamp: Stamp,
  image: Image,
};

/** Icons of the annotation kinds the back end lists. */
export const KIND_ICONS: Readonly<Record<string, LucideIcon>> = {
  ...TOOL_ICONS,
  squiggly: Underline,
  other: MessageSquare,
};
