import { useEffect, useState } from "react";
import { Toast } from "../controls/Toast";
import { PropertiesDialog } from "../dialogs/PropertiesDialog";
import { UnsavedDialog } from "../dialogs/UnsavedDialog";
import { installCloseGuard } from "../documents/closeGuard";
import { useActiveTab, useDocumentStore } from "../documents/documentStore";
import { installFileDrop } from "../documents/fileDrop";
import { HomeScreen } from "../home/HomeScreen";
import { PasswordDialog } from "../home/PasswordDialog";
import { SettingsDialog } from "../home/SettingsDialog";
import { PrintProgress } from "../print/PrintProgress";
import "../annotate/AnnotatePanel";
import "../annotate/AnnotationLayer";
import "../convert/ConvertPanel";
import "../edit/EditPanel";
import "../ocr/OcrPanel";
import "../search/SearchPanel";
import "../security/SecurityPanel";
import "../sign/SignPanel";
import "../optimize/OptimizePanel";
import "../stamp/StampPanel";
import "../redact/RedactPanel";
import "../redact/SanitizePanel";
import "../forms/FormsPanel";
import "../compare/ComparePanel";
import "../compare/CompareView";
import "../organize/OrganizeView";
import { useGlobalShortcuts } from "../shortcuts/globalShortcuts";
import { Sidebar } from "../sidebar/Sidebar";
import { Toolbar } from "../toolbar/Toolbar";
import { installPanelViewExclusion } from "./exclusivePanels";
import { MainArea } from "./MainArea";
import { TabStrip } from "./TabStrip";
import { ToolPanelHost } from "./ToolPanelHost";
import { installWindowTitle } from "./windowTitle";
import { installClosedDocumentRelease } from "../viewer/releaseClosedDocuments";

/** The screen layout: the tabs, the active document or the home screen, the dialogs and the toast. */
export function App() {
  const active = useActiveTab();
  const hasTabs = useDocumentStore((s) => s.tabs.length > 0);
  const [dialog, setDialog] = useState<"settings" | "properties" | null>(null);

  useGlobalShortcuts();
  useEffect(() => installPanelViewExclusion(), []);
  useEffect(() => installWindowTitle(), []);
  useEffect(() => installFileDrop((paths) => useDocumentStore.getState().openPaths(paths)), []);
  useEffect(() => installCloseGuard(), []);
  useEffect(() => installClosedDocumentRelease(), []);

  return (
    <div className="app">
      {hasTabs && <TabStrip />}
      {active ? (
        <div className="document-area">
          <Toolbar tab={active} onProperties={() => setDialog("properties")} onSettings={() => setDialog("settings")} />
          <div className="workspace">
            <Sidebar tabKey={active.key} />
            <MainArea tabKey={active.key} />
            <ToolPanelHost tabKey={active.key} />
          </div>
        </div>
      ) : (
        <HomeScreen onSettings={() => setDialog("settings")} />
      )}
      {dialog === "settings" && <SettingsDialog onClose={() => setDialog(null)} />}
      {dialog === "properties" && active && <PropertiesDialog tabKey={active.key} onClose={() => setDialog(null)} />}
      <PasswordDialog />
      <UnsavedDialog />
      <PrintProgress />
      <Toast />
    </div>
  );
}
