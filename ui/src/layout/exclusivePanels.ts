// A tool panel and a full view exclude each other unless they share an id.
import { useDocumentStore } from "../documents/documentStore";
import { ToolPanelRegistry } from "../registries/registries";
import { useViewStore } from "../registries/viewStore";

export function installPanelViewExclusion(): () => void {
  const offPanel = useDocumentStore.subscribe((state, previous) => {
    if (state.panel === previous.panel || state.panel === null || !ToolPanelRegistry.get(state.panel)) return;
    const tab = state.active;
    if (tab === null) return;
    const view = useViewStore.getState().byTab[tab];
    if (view !== undefined && view !== state.panel) useViewStore.getState().close(tab);
  });
  const offView = useViewStore.subscribe((state, previous) => {
    const tab = useDocumentStore.getState().active;
    if (tab === null) return;
    const view = state.byTab[tab];
    if (view === previous.byTab[tab] || view === undefined) return;
    if (useDocumentStore.getState().panel !== view) useDocumentStore.setState({ panel: null });
  });
  return () => {
    offPanel();
    offView();
  };
}
