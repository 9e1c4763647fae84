// The bar across the top while an operator is signed in: home, the edit and
// queue views with the queue's counters, imports, the storage-safety
// switches the card monitor publishes, and the user menu.
import { ChevronDown, Download, Film, HardDrive, ListVideo, Loader2, LogOut, MapPin, MessageSquareWarning } from "lucide-react";
import { useRef, useState } from "react";
import { useAppStore } from "../core/app_store";
import { authStore } from "../core/auth_store";
import { useStore } from "../core/store_kit";
import { NO_FILE_DIALOG_TEXTS, useFileDialogAvailable } from "./file_dialog_availability";
import { queueBadge, queueCounts } from "./queue_counts";
import { usePopoverClose } from "../views/popover_close";
import { SupportReportDialog } from "./support_report_dialog";
import "./shell.css";

// What the import panel and the card monitor publish, read through the
// members the header calls.
interface ImportActions {
  selectFolder?: () => unknown;
  selectFiles?: () => unknown;
}
interface StorageSafety {
  backupEnabled: boolean;
  backupRootLabel: string | null;
  formatCard: boolean;
}
interface StorageSafetyActions {
  toggleBackup(): void;
  toggleFormat(): void;
  chooseFolder(): Promise<void> | void;
}
interface HeaderFields {
  activeRender?: unknown;
  importActions: unknown;
  storageSafety: unknown;
  storageSafetyActions: unknown;
}

/** "camera_flyer" → "Camera Flyer". */
export function roleLabel(role: unknown): string {
  if (typeof role !== "string") return "";
  return role.split(/[\s_]+/).filter(Boolean).map((word) => word[0].toUpperCase() + word.slice(1)).join(" ");
}

export function AppHeader() {
  const view = useAppStore((s) => s.view);
  const hasVideo = useAppStore((s) => s.video !== null);
  const customerName = useAppStore((s) => s.customer?.name);
  const renderQueue = useAppStore((s) => s.renderQueue);
  const renderActive = useAppStore((s) => Boolean((s as unknown as HeaderFields).activeRender));
  const importActions = useAppStore((s) => (s as unknown as HeaderFields).importActions) as ImportActions | null;
  const storageSafety = useAppStore((s) => (s as unknown as HeaderFields).storageSafety) as StorageSafety | null;
  const storageActions = useAppStore((s) => (s as unknown as HeaderFields).storageSafetyActions) as StorageSafetyActions | null;
  const setView = useAppStore((s) => s.setView);
  const selectCustomer = useAppStore((s) => s.selectCustomer);
  const user = useStore(authStore, (s) => s.user);

  const [importOpen, setImportOpen] = useState(false);
  // Unknown until the host answers: the entries stay usable meanwhile.
  const canChooseFiles = useFileDialogAvailable() !== false;
  const [storageOpen, setStorageOpen] = useState(false);
  const [userOpen, setUserOpen] = useState(false);
  const [supportOpen, setSupportOpen] = useState(false);
  const importArea = useRef<HTMLDivElement>(null);
  const storageArea = useRef<HTMLDivElement>(null);
  const userArea = useRef<HTMLDivElement>(null);
  const closeImport = useRef(() => setImportOpen(false)).current;
  const closeStorage = useRef(() => setStorageOpen(false)).current;
  const closeUser = useRef(() => setUserOpen(false)).current;
  usePopoverClose(importOpen, importArea, closeImport);
  usePopoverClose(storageOpen, storageArea, closeStorage);
  usePopoverClose(userOpen, userArea, closeUser);

  const counts = queueCounts(renderQueue);
  const badge = queueBadge(counts);
  const QueueIcon = renderActive || counts.uploading ? Loader2 : ListVideo;

  const importEntry = (which: "selectFolder" | "selectFiles") => {
    setImportOpen(false);
    setView("import");
    void importActions?.[which]?.();
  };

  const storageShown = storageSafety !== null && storageSafety !== undefined && storageActions !== null && storageActions !== undefined;
  const formatOn = storageShown && storageSafety.formatCard;

  return (
    <header className="app-header shell-header" data-screen="header">
      <button type="button" className="header-home" title="Home"
        onClick={() => { selectCustomer(null); setView("import"); }}>
        <img src="/sorvane-logo.png" alt="Sorvane" width={28} height={28} />
        <span className="header-word text-gradient">SORVANE</span>
      </button>
      <button type="button" className="header-tab active" onClick={() => setView(hasVideo ? "edit" : "import")}>
        <Film aria-hidden="true" /> Edits
      </button>
      <button type="button" className={`header-tab${view === "queue" ? " active" : ""}`} onClick={() => setView("queue")}>
        <QueueIcon className={QueueIcon === Loader2 ? "spin" : undefined} aria-hidden="true" data-icon={QueueIcon === Loader2 ? "spinning" : "list"} />
        Queue
        {badge && <span className={`header-badge ${badge.kind}`} data-kind={badge.kind}>{badge.count}</span>}
      </button>
      <div className="header-gap" />

      <div className="header-menu-area" ref={importArea}>
        <button type="button" className="header-tab" aria-expanded={importOpen} onClick={() => setImportOpen((o) => !o)}>
          <Download aria-hidden="true" /> Import
          <ChevronDown className={importOpen ? "turned" : undefined} aria-hidden="true" />
        </button>
        {importOpen && (
          <div className="header-menu" role="menu">
            <button type="button" role="menuitem" disabled={!canChooseFiles} onClick={() => importEntry("selectFolder")}>Select Folder</button>
            <button type="button" role="menuitem" disabled={!canChooseFiles} onClick={() => importEntry("selectFiles")}>Select Individual Files</button>
            <hr />
            <p className="header-menu-note">
              {canChooseFiles ? "Insert an SD card — it's auto-detected on the Import panel." : NO_FILE_DIALOG_TEXTS.importMenu}
            </p>
          </div>
        )}
      </div>

      {storageShown && (
        <div className="header-menu-area" ref={storageArea}>
          <button type="button" title="Storage Safety" aria-label="Storage Safety" aria-expanded={storageOpen}
            className={`header-square${formatOn ? " glow" : ""}${storageOpen ? " active" : ""}`}
            onClick={() => setStorageOpen((o) => !o)}>
            <HardDrive aria-hidden="true" />
          </button>
          {storageOpen && (
            <div className="header-menu header-storage" role="dialog" aria-label="Storage Safety">
              <strong>Storage Safety</strong>
              <p className="header-menu-note">Cards released after verified copy</p>
              <label className="header-check">
                <input type="checkbox" checked={storageSafety.backupEnabled} onChange={() => storageActions.toggleBackup()} />
                <span>Backup to SSD{storageSafety.backupRootLabel && <small>{storageSafety.backupRootLabel}</small>}</span>
              </label>
              <button type="button" className="btn-outline-gradient" disabled={!canChooseFiles}
                onClick={() => void Promise.resolve(storageActions.chooseFolder())
                  .catch((error) => console.error("Choosing the SSD folder failed:", error))}>
                Choose SSD Folder
              </button>
              {!canChooseFiles && <p className="header-menu-note">{NO_FILE_DIALOG_TEXTS.backupFolder}</p>}
              <label className="header-check warn">
                <input type="checkbox" checked={storageSafety.formatCard} onChange={() => storageActions.toggleFormat()} />
                <span>Format SD card after safe import<small>Only after verified copy · camera cards</small></span>
              </label>
            </div>
          )}
        </div>
      )}

      {user && (
        <div className="header-menu-area" ref={userArea}>
          <button type="button" className="header-user" aria-expanded={userOpen} onClick={() => setUserOpen((o) => !o)}>
            <span className="header-user-text">
              <span>{user.name}</span>
              <small>{roleLabel(user.role)}</small>
            </span>
            <ChevronDown aria-hidden="true" />
          </button>
          {userOpen && (
            <div className="header-menu header-user-menu" role="menu">
              <p className="header-menu-note">{user.email}</p>
              {user.dropzone_name && <p className="header-menu-note"><MapPin aria-hidden="true" /> {user.dropzone_name}</p>}
              <button type="button" role="menuitem" onClick={() => { setSupportOpen(true); setUserOpen(false); }}>
                <MessageSquareWarning aria-hidden="true" /> Report Issue
              </button>
              <button type="button" role="menuitem" onClick={async () => {
                await authStore.getState().logout();
                setUserOpen(false);
              }}>
                <LogOut aria-hidden="true" /> Sign Out
              </button>
            </div>
          )}
        </div>
      )}

      {supportOpen && (
        <SupportReportDialog onClose={() => setSupportOpen(false)} userName={user?.name ?? undefined} customerName={customerName} />
      )}
    </header>
  );
}
