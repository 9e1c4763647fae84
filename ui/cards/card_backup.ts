// The SSD backup of a card's verified copy: a second copy, made from the
// copies in app storage (never from the card), into the operator's backup
// folder under the day and the customer's (or the card's) name.
import { useAppStore } from "../core/app_store";
import type { RemovableDrive } from "../core/backend_records";
import { checkFileExists, copyFilesToDirectory } from "../core/commands";
import { errorText } from "../core/error_text";
import type { ImportedClip } from "../workflow/imported_clip";
import type { CardMonitor } from "./card_monitor";
import { clipSourcePath } from "./card_rules";
import { cardStore } from "./card_state";
import { clockStamp, importFolderLabel, localDateText } from "./card_texts";
import { joinPath, mediaFilesText, verifiedResults, type SafeCopy, type StatusSetter } from "./ingest_copy";

/** How long the backup's folder naming waits for the card's QR probe. */
export const PROBE_WAIT_MS = 20_000;

/** A backup that completed with every file verified. */
export interface BackupResult {
  required: true;
  completed: true;
  destination: string;
  /** How many files the backup holds, each verified. */
  verifiedFiles: number;
}

/** The backup settings one ingest run works with, read once. */
export interface BackupSettings {
  backupEnabled: boolean;
  backupRoot: string | null;
}

/** The customer the backup folder is named after, waiting at most 20 s for a running probe. */
export async function resolveBackupCustomerName(copy: SafeCopy, token: string): Promise<string | undefined> {
  const probe = cardStore.getState().cardProbes[token];
  if (probe) {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const timeout = new Promise<void>((resolve) => {
      timer = setTimeout(resolve, PROBE_WAIT_MS);
    });
    await Promise.race([probe.then(() => undefined, () => undefined), timeout]);
    clearTimeout(timer);
  }
  const probed = cardStore.getState().probedCustomers[token]?.name;
  if (probed) return probed;
  const fromClip = copy.videos.find((video) => video.customer?.name)?.customer?.name;
  if (fromClip) return fromClip;
  const store = useAppStore.getState();
  if (store.importPath === copy.localDir && store.customer?.name) return store.customer.name;
  return undefined;
}

/** backup root / local date / folder label; a label already taken gets the time appended. */
export async function backupDestination(
  backupRoot: string,
  customerName: string | undefined,
  cardName: string,
  copy: Pick<SafeCopy, "videos" | "photos">,
): Promise<string> {
  const label = importFolderLabel({
    customerName,
    sourceName: cardName,
    mediaNames: [...copy.videos.map((video) => video.filename || video.path), ...copy.photos],
    fallbackLabel: clockStamp(),
  });
  const date = localDateText();
  const folder = await joinPath(backupRoot, date, label);
  const [exists] = await checkFileExists(folder);
  return exists ? joinPath(backupRoot, date, `${label}_${clockStamp()}`) : folder;
}

/** Copies the app-storage copies to `destination` and verifies every file. */
export async function backupCopy(
  monitor: CardMonitor,
  videos: readonly ImportedClip[],
  photos: readonly string[],
  destination: string,
  drivePath: string,
  setStatus: StatusSetter,
  token: string,
): Promise<BackupResult> {
  const files = [...videos.map((video) => video.path), ...photos];
  if (files.length === 0) return { required: true, completed: true, destination, verifiedFiles: 0 };
  const bytes = videos.reduce((sum, video) => sum + (video.size_bytes ?? 0), 0);
  setStatus("backing_up", `Backing up ${mediaFilesText(files.length, bytes)} to SSD...`);
  const jobId = monitor.registerCopyJob(drivePath, "backup", token);
  monitor.updateCardRow(drivePath, {
    backupProgress: 0, backupCopiedBytes: 0, backupTotalBytes: undefined, backupCurrentFile: undefined,
    backupFileIndex: 0, backupTotalFiles: files.length, backupBytesPerSecond: undefined,
  }, token);
  let results;
  try {
    results = await copyFilesToDirectory(files, destination, jobId);
  } finally {
    monitor.releaseCopyJob(jobId);
  }
  const failure = "SSD backup verification failed";
  const bySource = verifiedResults(files, results, failure);
  // Every file of this copy must be in the backup, not just as many files.
  if (files.some((file) => !bySource.has(file))) throw new Error(failure);
  monitor.updateCardRow(drivePath, { backupProgress: 100 }, token);
  return { required: true, completed: true, destination, verifiedFiles: files.length };
}

export interface BackedUpCopy {
  copy: SafeCopy;
  /** Absent when no backup was made (Backup to SSD off). */
  backup?: BackupResult;
}

/** Backs the copy up when Backup to SSD is on, stamping the copied and the loaded clips. */
export async function backupCardToSsd(
  monitor: CardMonitor,
  drive: Pick<RemovableDrive, "path" | "name">,
  copy: SafeCopy,
  setStatus: StatusSetter,
  token: string,
  settings: BackupSettings,
): Promise<BackedUpCopy> {
  if (!settings.backupEnabled) return { copy };
  if (!settings.backupRoot) throw new Error("Backup to SSD is enabled but no SSD backup folder is selected");
  const customerName = await resolveBackupCustomerName(copy, token);
  const destination = await backupDestination(settings.backupRoot, customerName, drive.name, copy);
  const backup = await backupCopy(monitor, copy.videos, copy.photos, destination, drive.path, setStatus, token);

  const stamps = { backup_dir: destination, backup_completed_at: new Date().toISOString() };
  const videos = copy.videos.map((video) => ({ ...video, ...stamps }));
  monitor.updateCardRow(drive.path, { backupDir: destination, videos }, token);
  const sources = new Set(videos.map((video) => video.original_path).filter((path) => path !== undefined));
  useAppStore.setState((state) => {
    if (!state.importedVideos.some((clip) => sources.has(clipSourcePath(clip)))) return {};
    return {
      importedVideos: state.importedVideos.map((clip) => (sources.has(clipSourcePath(clip)) ? { ...clip, ...stamps } : clip)),
    };
  });
  return { copy: { ...copy, videos }, backup };
}

/** The backup of a card that was already released, reported on its row or, when the row was taken over, by a toast. */
export async function startBackgroundBackup(
  monitor: CardMonitor,
  drive: Pick<RemovableDrive, "path" | "name">,
  copy: SafeCopy,
  setStatus: StatusSetter,
  token: string,
  settings: BackupSettings,
): Promise<void> {
  const { addNotification } = useAppStore.getState();
  try {
    const { backup } = await backupCardToSsd(monitor, drive, copy, setStatus, token, settings);
    if (!backup) return;
    monitor.updateCardRow(drive.path, {
      status: "ready", message: "SSD backup complete. Card remains safe to pull.", safeToRemove: true,
    }, token);
    if (cardStore.getState().cardRows[drive.path]?.ingestToken !== token) {
      addNotification({ type: "success", message: `SSD backup of ${drive.name} (previous card) completed.`, duration: 6000 });
    }
  } catch (failure) {
    const error = errorText(failure);
    monitor.updateCardRow(drive.path, {
      status: "ready", message: `Card safe. SSD backup failed: ${error}`, safeToRemove: true, error,
    }, token);
    addNotification({ type: "error", message: `Card is safe, but SSD backup failed: ${error}`, duration: 10000 });
  }
}
