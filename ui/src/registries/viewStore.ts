import { create } from "zustand";

/** Per tab, the id of the full view shown instead of the viewer. */
interface ViewState {
  byTab: Readonly<Record<string, string | undefined>>;
  toggle(tab: string, id: string): void;
  close(tab: string): void;
}

export const useViewStore = create<ViewState>((set) => ({
  byTab: {},
  toggle: (tab, id) =>
    set((state) => ({ byTab: { ...state.byTab, [tab]: state.byTab[tab] === id ? undefined : id } })),
  close: (tab) =>
    set((state) => (state.byTab[tab] === undefined ? state : { byTab: { ...state.byTab, [tab]: undefined } })),
}));

export const ViewStore = useViewStore;
