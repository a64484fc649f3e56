import { useDocumentStore } from "../documents/documentStore";
import { FullViewRegistry, useRegistry, useViewStore } from "../registries";

/**
 * The active tab's full view when one is shown, else the viewer. Until the
 * viewer is registered the area names the document.
 */
export function MainArea({ tabKey }: { tabKey: string }) {
  const viewId = useViewStore((s) => s.byTab[tabKey]);
  const views = useRegistry(FullViewRegistry);
  const tab = useDocumentStore((s) => s.tabs.find((t) => t.key === tabKey));
  const view = views.find((v) => v.id === viewId);
  if (view) return <view.View key={tabKey} tabKey={tabKey} />;
  return (
    <main className="main-area" key={tabKey}>
      <div className="main-area-placeholder">{tab?.doc.name}</div>
    </main>
  );
}
