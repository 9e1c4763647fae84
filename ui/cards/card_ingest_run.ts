// The life of one camera card: scan, show its clips at once when nothing
// else is loaded, copy and verify every file into app storage, switch the
// import over to the copies, back up and format as the operator set it up,
// record the card as ingested, and process the copies. One run owns the
// card's row through its ingest token; an update of a run that lost the row
// changes nothing.
import { hasManualEdits } from "../autoedit/manual_edit_stamps";
import { useAppStore } from "../core/app_store";
import { authStore } from "../core/auth_store";
import type { RemovableDrive } from "../core/backend_records";
import { scanSdCardForMedia } from "../core/commands";
import { errorText } from "../core/error_text";
import type { ImportedClip } from "../workflow/imported_clip";
import { backupCardToSsd, startBackgroundBackup, type BackupResult } from "./card_backup";
import type { CardIngest } from "./card_ingest";
import type { CardMonitor } from "./card_monitor";
import { maybeStartCardProbe } from "./card_probe";
import { clipSourcePath, completedIngestKey, hasSettledRow, isActiveCardStatus, newIngestToken } from "./card_rules";
import { cardStore } from "./card_state";
import { cardFingerprint, markCompletedIngestUsed, recordCompletedIngest, recordIngestedFingerprint } from "./card_storage";
import { decideFormat, formatCardIfAllowed, type FormatDecision } from "./format_gate";
import { applyCopyToImport, safeCopyCard, showCardWhileCopying, type SafeCopy } from "./ingest_copy";
import { relinkToSafeCopies } from "./relink_copies";

export interface IngestOptions {
  /** Show the card's clips as the current import while it copies. */
  activateWhenReady?: boolean;
}

const importIsIdle = () => {
  const state = useAppStore.getState();
  return state.importedVideos.length === 0 && state.importedPhotos.length === 0 && !state.isProcessing;
};

const importIsEmpty = () => {
  const state = useAppStore.getState();
  return state.importedVideos.length === 0 && state.importedPhotos.length === 0;
};

const toastError = (message: string, duration?: number) =>
  useAppStore.getState().addNotification({ type: "error", message, ...(duration ? { duration } : {}) });

/** A run still going for the drive; a second start would take the card from under it. */
function activeRunRefused(drive: RemovableDrive): boolean {
  const row = cardStore.getState().cardRows[drive.path];
  if (!row || !isActiveCardStatus(row.status)) return false;
  console.warn(`[Import] ${drive.name} is already being imported — not starting it again`);
  useAppStore.getState().addNotification({ type: "info", message: `${drive.name} is already being imported.` });
  return true;
}

/** The guarded start of a card's ingest, from the automatic ingest and the panel's buttons. */
export async function importFromDrive(monitor: CardMonitor, drive: RemovableDrive): Promise<void> {
  if (!drive.is_camera_card || (drive.video_count === 0 && drive.photo_count === 0)) {
    toastError("Card import needs a camera card with videos or photos on it");
    return;
  }
  const { backupEnabled, backupRoot } = cardStore.getState();
  if (backupEnabled && !backupRoot) {
    toastError("Choose an SSD backup folder or turn off Backup to SSD before importing");
    return;
  }
  if (activeRunRefused(drive)) return;
  await runCardIngest(monitor, drive, { activateWhenReady: importIsIdle() });
}

/** The final line of a card's row once its run is done. */
export function finalCardMessage(copy: SafeCopy, decision: FormatDecision, backupDir: string | undefined, backgroundBackup: boolean): string {
  if (copy.formatError) return "Copied into Sorvane. Card was not formatted.";
  if (decision.formatDue && backupDir) return "Backed up to SSD and formatted. Safe to pull.";
  if (decision.formatDue) return "Card formatted. Safe to pull.";
  if (backgroundBackup) return "Card safe to pull. Backing up to SSD...";
  return "Copied into Sorvane. Safe to pull.";
}

const isOnDrive = (path: string, drivePath: string) => path === drivePath || path.startsWith(`${drivePath}/`);

/** Ingests one card; reports through its row, toasts and the store, never by rejecting. */
export async function runCardIngest(monitor: CardMonitor, drive: RemovableDrive, options: IngestOptions = {}): Promise<void> {
  if (activeRunRefused(drive)) return;
  cardStore.setState({ importChoice: null });
  const wantsLive = options.activateWhenReady ?? importIsIdle();
  const live = wantsLive && !cardStore.getState().liveCardPath;
  if (live) cardStore.setState({ liveCardPath: drive.path });

  const existing = cardStore.getState().cardRows[drive.path];
  if (hasSettledRow(existing)) {
    forgetProbe(existing?.ingestToken);
    monitor.removeCardRow(drive.path);
  }
  const token = newIngestToken(drive.path);
  monitor.updateCardRow(drive.path, {
    driveName: drive.name, status: "scanning", message: `Scanning ${drive.name}...`, safeToRemove: false,
    error: undefined, ingestToken: token,
  });
  const setStatus = monitor.cardStatusSetter(drive, token);
  setStatus("scanning", `Scanning ${drive.name}...`);

  let processed = false;
  try {
    const scan = await scanSdCardForMedia(drive.path);
    const videos: ImportedClip[] = (scan?.videos ?? []).map((video) => ({
      path: video.path,
      filename: video.filename,
      size_bytes: video.size_bytes,
      created_at: video.created_at,
      ...(typeof video.duration === "number" ? { duration: video.duration } : {}),
    }));
    const photos = (scan?.photos ?? []).map((photo) => photo.path);
    if (videos.length === 0 && photos.length === 0) {
      console.log("[Import] No video or photo files found on drive:", drive.path);
      monitor.updateCardRow(drive.path, { status: "failed", message: "No video or photo files found.", safeToRemove: true }, token);
      return;
    }
    monitor.updateCardRow(drive.path, {
      status: "copying",
      message: "Ready to edit. Copying into Sorvane app storage...",
      safeToRemove: false,
      videos: videos.map((clip, order) => ({ ...clip, original_path: clip.path, safe_copy_verified: false, included: true, order })),
      photos,
    }, token);
    if (live && importIsEmpty()) showCardWhileCopying(drive, videos, photos);

    let copy = await safeCopyCard(monitor, drive, videos, photos, setStatus, token);
    applyCopyToImport(copy);

    // Decided once: a switch flipped from here on cannot skip the backup a format needs.
    const decision = decideFormat(drive);
    let backup: BackupResult | undefined;
    let backupError: string | undefined;
    const backupBeforeFormat = decision.backupEnabled && decision.formatDue;
    if (backupBeforeFormat) {
      try {
        const backedUp = await backupCardToSsd(monitor, drive, copy, setStatus, token, decision);
        copy = backedUp.copy;
        backup = backedUp.backup;
      } catch (failure) {
        backupError = errorText(failure);
      }
    }
    if (backupError !== undefined) {
      copy = { ...copy, formatError: `Format skipped: SSD backup failed (${backupError})` };
      toastError(`${drive.name} was NOT formatted because the SSD backup failed: ${backupError}. The verified copy in Sorvane is safe.`, 10000);
    } else {
      copy = await formatCardIfAllowed({ monitor, drive, drivePath: drive.path, token, decision, copy, backup, setStatus });
    }
    applyCopyToImport(copy);

    recordIngestedFingerprint(drive.path, cardFingerprint(drive));

    const backgroundBackup = decision.backupEnabled && !backupBeforeFormat;
    const backupDir = backup?.destination ?? copy.videos.find((video) => video.backup_dir)?.backup_dir;
    monitor.updateCardRow(drive.path, {
      status: backgroundBackup ? "backing_up" : "ready",
      message: finalCardMessage(copy, decision, backup?.destination, backgroundBackup),
      safeToRemove: true,
      progress: 100,
      localDir: copy.localDir,
      videos: copy.videos,
      photos: copy.photos,
      backupDir,
      error: copy.formatError,
    }, token);

    const ingestKey = completedIngestKey(drive.path, token);
    if (copy.localDir) {
      const row = cardStore.getState().cardRows[drive.path];
      const own = row?.ingestToken === token ? row : undefined;
      recordCompletedIngest({
        key: ingestKey,
        drivePath: drive.path,
        driveName: drive.name,
        ingestToken: token,
        localDir: copy.localDir,
        videos: copy.videos,
        photos: copy.photos,
        customerName: own?.customerName,
        customerId: own?.customerId,
        completedAt: Date.now(),
        fingerprint: cardFingerprint(drive),
      }, authStore.getState().user?.dropzone_id ?? null);
    }

    if (backgroundBackup) void startBackgroundBackup(monitor, drive, copy, setStatus, token, decision);

    processed = await processCopies(drive, copy);
    // The card was shown as the import: its copy is in the day.
    if (processed) markCompletedIngestUsed(ingestKey);
  } catch (failure) {
    const error = errorText(failure);
    console.error("Failed to import from drive:", failure);
    toastError(`Failed to import from drive: ${error}`);
    monitor.updateCardRow(drive.path, { status: "failed", message: error, safeToRemove: false, error }, token);
  } finally {
    if (live && cardStore.getState().liveCardPath === drive.path) cardStore.setState({ liveCardPath: null });
    if (live || processed) useAppStore.setState({ isProcessing: false, processingStatus: "" });
  }
}

/** Runs the processing pass over the copies when the import still holds this card; whether it ran. */
async function processCopies(drive: RemovableDrive, copy: SafeCopy): Promise<boolean> {
  const state = useAppStore.getState();
  const cardClips = state.importedVideos.filter((clip) => isOnDrive(clipSourcePath(clip), drive.path));
  if (state.importPath !== copy.localDir && cardClips.length === 0) return false;
  const batches = new Set(state.importedVideos.map((clip) => clip.import_batch));
  const cardBatches = new Set(cardClips.map((clip) => clip.import_batch));
  const cardBatch = [...cardBatches][0];
  if (batches.size > 1 && cardBatches.size === 1 && cardBatch !== undefined) {
    await relinkToSafeCopies({
      batchId: cardBatch,
      photoPaths: copy.photos,
      suppressAutoEdit: hasManualEdits(state.importedVideos),
      suppressReason: "late-card-live-check",
      allowDaySegmentation: true,
    });
  } else {
    await relinkToSafeCopies();
  }
  return true;
}

function forgetProbe(token: string | undefined): void {
  if (!token) return;
  cardStore.setState((state) => {
    const cardProbes = { ...state.cardProbes };
    const probedCustomers = { ...state.probedCustomers };
    delete cardProbes[token];
    delete probedCustomers[token];
    return { cardProbes, probedCustomers };
  });
}

/** The card ingest the card monitor runs. */
export const cardIngest: CardIngest = {
  importFromDrive: (drive, monitor) => importFromDrive(monitor, drive),
  maybeStartCardProbe: (file, drivePath, token, monitor) => maybeStartCardProbe(file, drivePath, token, monitor),
};
