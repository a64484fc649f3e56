// The five registries every panel, sidebar tab, page layer, full view and
// toolbar action plugs into. Each owner registers its entry once when its
// module loads.
import type { ComponentType } from "react";
import type { LucideIcon } from "lucide-react";
import type { DocumentId } from "../client/types";
import { createRegistry } from "./createRegistry";

export interface ToolPanelEntry {
  id: string;
  order: number;
  labelKey: string;
  icon: LucideIcon;
  Panel: ComponentType<{ tabKey: string }>;
  shortcut?: string;
}

export interface SidebarTabEntry {
  id: string;
  order: number;
  labelKey: string;
  icon: LucideIcon;
  Panel: ComponentType<{ tabKey: string }>;
}

export interface PageLayerProps {
  tabKey: string;
  doc: DocumentId;
  revision: number;
  page: number;
  /** The page's size in points as displayed: [width, height]. */
  size: [number, number];
  cssScale: number;
}

export interface PageLayerEntry {
  id: string;
  order: number;
  Layer: ComponentType<PageLayerProps>;
}

export interface FullViewEntry {
  id: string;
  order: number;
  labelKey: string;
  icon: LucideIcon;
  View: ComponentType<{ tabKey: string }>;
}

export interface ToolbarActionEntry {
  id: string;
  order: number;
  labelKey: string;
  icon: LucideIcon;
  run(context: { tabKey: string }): void;
  enabled?(context: { tabKey: string }): boolean;
}

export const ToolPanelRegistry = createRegistry<ToolPanelEntry>();
export const SidebarTabRegistry = createRegistry<SidebarTabEntry>();
export const PageLayerRegistry = createRegistry<PageLayerEntry>();
export const FullViewRegistry = createRegistry<FullViewEntry>();
export const ToolbarActionRegistry = createRegistry<ToolbarActionEntry>();
