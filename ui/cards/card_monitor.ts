// The card monitor: watches the removable drives every 5 s, starts the copy
// of a new camera card on its own, keeps one row per card, follows the
// core's copy events, holds the storage-safety switches and publishes rows
// and switches into the application store for the header and the sidebar.
import { useAppStore } from "../core/app_store";
import { authStore } from "../core/auth_store";
import type { CopiedMediaFile, MediaCopyFileComplete, MediaCopyProgress, RemovableDrive } from "../core/backend_records";
import { listen, platform, type Unlisten } from "../core/bridge";
import { detectRemovableDrives, getHarnessAutoCombi } from "../core/commands";
import { flog, logToBackend } from "../core/logging";
import type { CardIngest } from "./card_ingest";
import { cameraCardsWithMedia, cardMonitorRows } from "./card_monitor_rows";
import {
  clipSourcePath, FORMAT_CHECK_JOB_PREFIX, formatCheckDrive, randomSuffix, reappearedDriveRows, relinkClipToCopy,
} from "./card_rules";
import { cardStore, initialCardState, type CardState } from "./card_state";
import { localDateText } from "./card_texts";
import {
  cardFingerprint, isFingerprintIngested, isIngestOfDay, readBackupEnabled, readBackupRoot, readCompletedIngests, readFingerprints,
  writeBackupEnabled, writeBackupRoot, writeCompletedIngests,
} from "./card_storage";
import {
  BACKUP_PROGRESS_FIELDS, COPY_PROGRESS_FIELDS, type CardRow, type CardRowFields, type CardStatus, type CopyPhase,
  type StorageSafetyActions,
} from "./card_types";

export const DRIVE_POLL_MS = 5000;
const BACKUP_FOLDER_TITLE = "Select SSD backup folder";

export interface CardMonitorOptions {
  ingest: CardIngest;
  /** The platform's folder dialog; resolves null when cancelled. */
  pickFolder?: (title: string) => Promise<string | null>;
}

type FolderDialog = { open(options: { directory: boolean; title: string }): Promise<string | string[] | null> };

async function platformFolderDialog(title: string): Promise<string | null> {
  const dialog = (platform as { dialog?: FolderDialog }).dialog;
  if (!dialog) return null;
  const chosen = await dialog.open({ directory: true, title });
  return (Array.isArray(chosen) ? chosen[0] : chosen) ?? null;
}

const folderOf = (path: string) => path.slice(0, Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")));
const lastSegment = (path: string) => path.split(/[/\\]/).filter((part) => part !== "").pop();

const REQUIRED_ROW_FIELDS = ["drivePath", "driveName", "status", "message", "safeToRemove"] as const;

/** The merged row without the fields an update cleared; the required ones cannot be cleared. */
function mergedRow(base: CardRow, fields: CardRowFields): CardRow {
  const row: Record<string, unknown> = { ...base, ...fields };
  for (const key of REQUIRED_ROW_FIELDS) row[key] ??= base[key];
  for (const key of Object.keys(row)) if (row[key] === undefined) delete row[key];
  return row as unknown as CardRow;
}

export function pollSignature(drives: readonly RemovableDrive[]): string {
  if (drives.length === 0) return "none";
  return drives.map((drive) => `${drive.path}${drive.is_camera_card ? "*" : ""}`).sort().join(",");
}

/** A card row's progress fields, from the core's copy or read-back progress. */
function copyProgressFields(payload: MediaCopyProgress) {
  return {
    progress: Math.round(payload.progress),
    copiedBytes: payload.copied_bytes,
    totalBytes: payload.total_bytes,
    currentFile: payload.current_file,
    fileIndex: payload.file_index,
    totalFiles: payload.total_files,
    bytesPerSecond: payload.bytes_per_second,
  };
}

export class CardMonitor {
  private running = false;
  private timer: ReturnType<typeof setInterval> | null = null;
  private unsubscribers: (() => void)[] = [];
  private unlisteners: Promise<Unlisten>[] = [];
  // Polls may overlap (a poll after a format while the periodic one runs):
  // an answer older than the one already applied is dropped, or a card that
  // is gone would come back and a settled row would be lost.
  private pollsStarted = 0;
  private pollApplied = 0;
  private pollsInFlight = 0;
  private previousPaths = new Set<string>();
  private firstPollApplied = false;
  private lastSignature: string | null = null;
  /** "{path}::{fingerprint}" of every card announced in this run. */
  private readonly autoIngestSeen = new Set<string>();
  private evaluating = false;
  private evaluateAgain = false;

  constructor(private readonly options: CardMonitorOptions) {}

  get state(): CardState {
    return cardStore.getState();
  }

  private set(changes: Partial<CardState> | ((state: CardState) => Partial<CardState>)): void {
    cardStore.setState(changes);
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    cardStore.setState({ ...initialCardState(), backupEnabled: readBackupEnabled(), backupRoot: readBackupRoot() }, true);
    this.resumeCompletedIngests();
    useAppStore.setState({ storageSafetyActions: this.storageSafetyActions() });
    this.publishStorageSafety();
    this.publishMonitorRows();
    this.unsubscribers.push(cardStore.subscribe((state, before) => this.onCardStateChange(state, before)));
    this.unsubscribers.push(useAppStore.subscribe((state, before) => {
      if (state.importedVideos !== before.importedVideos || state.importedPhotos !== before.importedPhotos
          || state.renderQueue !== before.renderQueue) {
        this.publishMonitorRows();
      }
      const newSummary = state.autoEditSummary != null && state.autoEditSummary !== before.autoEditSummary;
      if (this.state.secondCardBanner && (newSummary || state.importedVideos.length === 0)) {
        this.set({ secondCardBanner: false });
      }
    }));
    this.unlisteners.push(listen<MediaCopyProgress>("media-copy-progress", (event) => this.onCopyProgress(event.payload)));
    this.unlisteners.push(listen<MediaCopyFileComplete>("media-copy-file-complete", (event) => this.onFileComplete(event.payload)));
    void getHarnessAutoCombi().then((mode) => {
      if (this.running) this.set({ harnessCombiMode: mode ?? null });
    });
    void this.pollDrives();
    this.timer = setInterval(() => void this.pollDrives(), DRIVE_POLL_MS);
  }

  stop(): void {
    if (!this.running) return;
    this.running = false;
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
    for (const unsubscribe of this.unsubscribers.splice(0)) unsubscribe();
    for (const unlisten of this.unlisteners.splice(0)) void unlisten.then((stop) => stop()).catch(() => {});
    useAppStore.setState({ storageSafety: null, storageSafetyActions: null, cardMonitorRows: [] });
  }

  // Drive poll

  async pollDrives(): Promise<void> {
    const poll = ++this.pollsStarted;
    this.pollsInFlight += 1;
    this.set({ isDetectingDrives: true });
    try {
      const drives = await detectRemovableDrives();
      if (!this.running || poll < this.pollApplied) return;
      this.pollApplied = poll;
      this.applyDrives(drives);
    } catch (error) {
      if (this.running) console.error("Failed to detect drives:", error);
    } finally {
      this.pollsInFlight -= 1;
      if (this.running && this.pollsInFlight === 0) this.set({ isDetectingDrives: false });
    }
  }

  private applyDrives(drives: RemovableDrive[]): void {
    const signature = pollSignature(drives);
    if (signature !== this.lastSignature) {
      this.lastSignature = signature;
      flog(`drive poll: ${signature}`, "info");
    }
    const current = drives.map((drive) => drive.path);
    // A card pulled and put back is a new card: its settled row goes. The
    // first poll of a start has seen nothing before it: a card found then
    // is kept with the row of its copy (restored from storage), which
    // speaks for it only while the card holds what was copied.
    const reappeared = this.firstPollApplied ? reappearedDriveRows(this.state.cardRows, this.previousPaths, current) : [];
    this.firstPollApplied = true;
    this.previousPaths = new Set(current);
    this.set((state) => {
      if (reappeared.length === 0) return { detectedDrives: drives };
      const cardRows = { ...state.cardRows };
      const cardProbes = { ...state.cardProbes };
      const probedCustomers = { ...state.probedCustomers };
      for (const path of reappeared) {
        const token = cardRows[path].ingestToken;
        delete cardRows[path];
        if (token) {
          delete cardProbes[token];
          delete probedCustomers[token];
        }
      }
      return { detectedDrives: drives, cardRows, cardProbes, probedCustomers };
    });
  }

  // Rows

  /**
   * Merges `fields` into the drive's row, creating it when missing. With a
   * token, only the row of that ingest run changes: an older run never
   * touches a newer row, nor brings back a row that was removed.
   */
  updateCardRow(drivePath: string, fields: CardRowFields, token?: string): void {
    this.set((state) => {
      const existing = state.cardRows[drivePath];
      if (token !== undefined && (!existing || existing.ingestToken !== token)) return {};
      const base: CardRow = existing ?? {
        drivePath,
        driveName: fields.driveName || lastSegment(drivePath) || drivePath,
        status: "scanning",
        message: "",
        safeToRemove: false,
      };
      const row = mergedRow(base, { ...fields, drivePath });
      return { cardRows: { ...state.cardRows, [drivePath]: row } };
    });
  }

  removeCardRow(drivePath: string): void {
    this.set((state) => {
      if (!state.cardRows[drivePath]) return {};
      const cardRows = { ...state.cardRows };
      delete cardRows[drivePath];
      return { cardRows };
    });
  }

  /** A status setter for one ingest run; starting over or failing clears both copies' progress. */
  cardStatusSetter(drive: Pick<RemovableDrive, "path" | "name">, token?: string) {
    return (status: CardStatus, message: string): void => {
      const fields: CardRowFields = { driveName: drive.name, status, message };
      if (status === "scanning" || status === "formatting" || status === "failed") {
        for (const field of [...COPY_PROGRESS_FIELDS, ...BACKUP_PROGRESS_FIELDS]) fields[field] = undefined;
      }
      this.updateCardRow(drive.path, fields, token);
    };
  }

  registerCopyJob(drivePath: string, phase: CopyPhase, token?: string): string {
    const id = `${phase}:${drivePath}:${Date.now()}:${randomSuffix()}`;
    this.set((state) => ({ copyJobs: { ...state.copyJobs, [id]: { drivePath, phase, ingestToken: token } } }));
    return id;
  }

  releaseCopyJob(id: string): void {
    this.set((state) => {
      if (!state.copyJobs[id]) return {};
      const copyJobs = { ...state.copyJobs };
      delete copyJobs[id];
      return { copyJobs };
    });
  }

  /** The card the copied-card dialog asks about; another card starts the dialog afresh. */
  setPendingCard(row: CardRow | null): void {
    const before = this.state.pendingCard;
    const another = row !== null && (before?.drivePath !== row.drivePath || before?.ingestToken !== row.ingestToken);
    this.set(another ? { pendingCard: row, combineCardSource: "outside", combineConfirmOpen: false } : { pendingCard: row });
  }

  // Copy events

  private onCopyProgress(payload: MediaCopyProgress): void {
    if (!this.running) return;
    if (payload.job_id.startsWith(FORMAT_CHECK_JOB_PREFIX)) return this.onFormatCheckProgress(payload);
    const job = this.state.copyJobs[payload.job_id];
    const row = job && this.state.cardRows[job.drivePath];
    // Only the run that started the copy may see its progress.
    if (!job || !row || (job.ingestToken && row.ingestToken !== job.ingestToken)) return;
    if (job.phase === "backup") {
      this.updateCardRow(job.drivePath, {
        backupProgress: Math.round(payload.progress),
        backupCopiedBytes: payload.copied_bytes,
        backupTotalBytes: payload.total_bytes,
        backupCurrentFile: payload.current_file,
        backupFileIndex: payload.file_index,
        backupTotalFiles: payload.total_files,
        backupBytesPerSecond: payload.bytes_per_second,
        message: `Backing up ${payload.current_file}`,
      }, job.ingestToken);
    } else {
      this.updateCardRow(job.drivePath, {
        ...copyProgressFields(payload),
        message: `Copying ${payload.current_file}`,
      }, job.ingestToken);
    }
  }

  /**
   * The core reads every copy back before it erases a card and reports it
   * under "verify:{volume}": the row being formatted shows how far it got.
   */
  private onFormatCheckProgress(payload: MediaCopyProgress): void {
    const drivePath = formatCheckDrive(payload.job_id, this.state.cardRows);
    if (!drivePath) return;
    const row = this.state.cardRows[drivePath];
    this.updateCardRow(drivePath, {
      ...copyProgressFields(payload),
      message: `Checking the copies before formatting ${row.driveName}: ${payload.current_file}`,
    }, row.ingestToken);
  }

  private onFileComplete({ job_id: jobId, file }: MediaCopyFileComplete): void {
    if (!this.running) return;
    const job = this.state.copyJobs[jobId];
    if (!job || job.phase !== "copy" || !file?.verified) return;
    this.options.ingest.maybeStartCardProbe(file, job.drivePath, job.ingestToken, this);
    this.relinkRow(job.drivePath, job.ingestToken, file);
    relinkImport(file);
  }

  private relinkRow(drivePath: string, token: string | undefined, file: CopiedMediaFile): void {
    const row = this.state.cardRows[drivePath];
    if (!row?.videos || !row.localDir || (token && row.ingestToken !== token)) return;
    if (!row.videos.some((clip) => clipSourcePath(clip) === file.source_path)) return;
    const localDir = row.localDir;
    this.updateCardRow(drivePath, {
      videos: row.videos.map((clip) => (clipSourcePath(clip) === file.source_path ? relinkClipToCopy(clip, file, localDir) : clip)),
    }, row.ingestToken);
  }

  // Resume and automatic ingest

  /**
   * Rows for the copies of this dropzone finished in an earlier sign-in or
   * run: a copy not yet used can be opened again; a copy that joined the day
   * today stays known as copied and in the day, so its card is never offered
   * for copying again. Used copies of earlier days are forgotten.
   */
  private resumeCompletedIngests(): void {
    const records = readCompletedIngests();
    if (records.length === 0) return;
    const dropzoneId = authStore.getState().user?.dropzone_id;
    if (dropzoneId === undefined || dropzoneId === null || dropzoneId === "") return;
    const ofDropzone = records.filter((record) => record.dropzoneId != null && String(record.dropzoneId) === String(dropzoneId));
    if (ofDropzone.length !== records.length) {
      const line = `[FP-1] dropped ${records.length - ofDropzone.length} completed-ingest record(s) from another/unstamped dropzone`;
      console.warn(line);
      logToBackend(line, "warn");
    }
    const today = localDateText();
    const kept = ofDropzone.filter((record) => !record.usedAt || isIngestOfDay(record, today));
    if (kept.length !== records.length) writeCompletedIngests(kept);
    const byDrive = new Map<string, (typeof kept)[number]>();
    for (const record of kept) if (record.localDir && Array.isArray(record.videos)) byDrive.set(record.drivePath, record);
    for (const record of byDrive.values()) {
      if (this.state.cardRows[record.drivePath]) continue;
      const common = {
        driveName: record.driveName,
        ingestToken: record.ingestToken,
        safeToRemove: true,
        progress: 100,
        localDir: record.localDir,
        videos: record.videos,
        photos: record.photos ?? [],
        customerName: record.customerName,
        customerId: record.customerId,
        fingerprint: record.fingerprint,
        resumedFromDisk: true,
      };
      this.updateCardRow(record.drivePath, record.usedAt
        ? { ...common, status: "opened", message: "Copied into Sorvane and added to the day.", addedToDayAt: record.usedAt }
        : { ...common, status: "ready", message: `Verified copy from ${record.driveName} — Open to resume.` });
    }
  }

  private onCardStateChange(state: CardState, before: CardState): void {
    if (!this.running) return;
    if (state.cardRows !== before.cardRows || state.detectedDrives !== before.detectedDrives) this.publishMonitorRows();
    if (state.backupEnabled !== before.backupEnabled || state.backupRoot !== before.backupRoot
        || state.formatCard !== before.formatCard) {
      this.publishStorageSafety();
    }
    if (state.cardRows !== before.cardRows || state.detectedDrives !== before.detectedDrives
        || state.backupEnabled !== before.backupEnabled || state.backupRoot !== before.backupRoot) {
      this.evaluateAutoIngest();
    }
  }

  /** Announces each new camera card once per run and starts its copy, unless it was copied before. */
  private evaluateAutoIngest(): void {
    if (this.evaluating) {
      this.evaluateAgain = true;
      return;
    }
    this.evaluating = true;
    try {
      do {
        this.evaluateAgain = false;
        for (const drive of cameraCardsWithMedia(this.state.detectedDrives)) this.considerAutoIngest(drive);
      } while (this.evaluateAgain && this.running);
    } finally {
      this.evaluating = false;
    }
  }

  private considerAutoIngest(drive: RemovableDrive): void {
    const row = this.state.cardRows[drive.path];
    if (row && !row.resumedFromDisk) return;
    const fingerprint = cardFingerprint(drive);
    if (isFingerprintIngested(readFingerprints(), drive.path, fingerprint)) return;
    const seen = `${drive.path}::${fingerprint}`;
    if (this.autoIngestSeen.has(seen)) return;
    this.autoIngestSeen.add(seen);
    const { addNotification } = useAppStore.getState();
    if (this.state.backupEnabled && !this.state.backupRoot) {
      addNotification({
        type: "error",
        message: `Card ${drive.name} detected — choose an SSD backup folder (or turn off Backup to SSD), then press Import from ${drive.name}`,
      });
      return;
    }
    addNotification({ type: "info", message: `Card ${drive.name} detected — copying into Sorvane automatically` });
    void this.options.ingest.importFromDrive(drive, this).catch((error) => console.error("Card ingest failed:", error));
  }

  // Storage safety

  setBackupEnabled(on: boolean): void {
    this.set({ backupEnabled: on });
    writeBackupEnabled(on);
  }

  async chooseBackupRoot(): Promise<void> {
    const pick = this.options.pickFolder ?? platformFolderDialog;
    const folder = await pick(BACKUP_FOLDER_TITLE);
    if (!folder || !this.running) return;
    this.set({ backupRoot: folder });
    writeBackupRoot(folder);
    this.setBackupEnabled(true);
  }

  /** Switching formatting off is immediate; switching it on waits for the operator's confirmation. */
  toggleFormat(): void {
    if (this.state.formatCard) this.set({ formatCard: false, formatConfirmOpen: false });
    else this.set({ formatConfirmOpen: true });
  }

  confirmFormat(): void {
    if (this.state.formatConfirmOpen) this.set({ formatCard: true, formatConfirmOpen: false });
  }

  cancelFormatConfirm(): void {
    this.set({ formatConfirmOpen: false });
  }

  private storageSafetyActions(): StorageSafetyActions {
    return {
      toggleBackup: () => this.setBackupEnabled(!this.state.backupEnabled),
      toggleFormat: () => this.toggleFormat(),
      chooseFolder: () => this.chooseBackupRoot(),
    };
  }

  private publishStorageSafety(): void {
    const { backupEnabled, backupRoot, formatCard } = this.state;
    useAppStore.setState({ storageSafety: { backupEnabled, backupRootLabel: backupRoot, formatCard } });
  }

  private publishMonitorRows(): void {
    const app = useAppStore.getState();
    const rows = cardMonitorRows({
      cardRows: this.state.cardRows,
      detectedDrives: this.state.detectedDrives,
      importedVideos: app.importedVideos,
      importedPhotos: app.importedPhotos,
      queuedClips: app.renderQueue.flatMap((item) => item.source_clips ?? []),
    });
    if (JSON.stringify(rows) !== JSON.stringify(app.cardMonitorRows)) useAppStore.setState({ cardMonitorRows: rows });
  }
}

/** The import's clips (and the editor's clip) switched to their copy as each file verifies. */
function relinkImport(file: CopiedMediaFile): void {
  const state = useAppStore.getState();
  const changes: Partial<typeof state> = {};
  if (state.importedVideos.some((clip) => clipSourcePath(clip) === file.source_path)) {
    const folder = folderOf(file.path);
    changes.importedVideos = state.importedVideos.map((clip) =>
      clipSourcePath(clip) === file.source_path ? relinkClipToCopy(clip, file, folder) : clip);
  }
  if (state.video && state.video.path === file.source_path) {
    changes.video = { ...state.video, id: file.path, path: file.path, filename: file.filename };
  }
  if (Object.keys(changes).length > 0) useAppStore.setState(changes);
}

let current: CardMonitor | null = null;

/** The running monitor, for the ingest and the import panel's actions; null while signed out. */
export const activeCardMonitor = (): CardMonitor | null => current;

export function startCardMonitor(options: CardMonitorOptions): CardMonitor {
  current?.stop();
  current = new CardMonitor(options);
  current.start();
  return current;
}

export function stopCardMonitor(monitor: CardMonitor): void {
  monitor.stop();
  if (current === monitor) current = null;
}
