// The format of a copied camera card: the one place the program erases a
// customer's only footage. A run decides once, right after its verified
// copy, whether the card is due for a format; immediately before the core
// is asked, the gate checks again that this run still owns the card and
// that nothing the format relies on has gone away. The core's own guard (a
// verified copy of this volume in this run, media unchanged) stays the last
// line of defence.
import { authStore } from "../core/auth_store";
import { useAppStore } from "../core/app_store";
import type { RemovableDrive } from "../core/backend_records";
import { formatRemovableDrive } from "../core/commands";
import { errorText } from "../core/error_text";
import type { BackupResult, BackupSettings } from "./card_backup";
import { activeCardMonitor, type CardMonitor } from "./card_monitor";
import { cardStore, type CardState } from "./card_state";
import type { SafeCopy, StatusSetter } from "./ingest_copy";

/** The format switch is on and the drive is a camera card with media (as detected). */
export function formatAllowed(
  drive: Pick<RemovableDrive, "is_camera_card" | "video_count" | "photo_count">,
  state: Pick<CardState, "formatCard"> = cardStore.getState(),
): boolean {
  return state.formatCard && drive.is_camera_card && (drive.video_count > 0 || drive.photo_count > 0);
}

/** What one ingest run decided, once, after its copy verified. */
export interface FormatDecision extends BackupSettings {
  /** The card is to be formatted (after the backup, when one is on). */
  formatDue: boolean;
}

export function decideFormat(drive: RemovableDrive, state: CardState = cardStore.getState()): FormatDecision {
  return { formatDue: formatAllowed(drive, state), backupEnabled: state.backupEnabled, backupRoot: state.backupRoot };
}

export interface FormatGateInput {
  monitor: CardMonitor;
  drivePath: string;
  token: string;
  decision: FormatDecision;
  copy: SafeCopy;
  /** The backup this run made before the format, when it made one. */
  backup?: BackupResult;
}

/** Why the card is no longer this run's to erase; `quiet` when the run lost the card and must not speak for it. */
export interface FormatRefusal {
  reason: string;
  quiet: boolean;
}

/** The checks made immediately before the core is asked to format; null when the format may go ahead. */
export function formatGateRefusal({ monitor, drivePath, token, decision, copy, backup }: FormatGateInput): FormatRefusal | null {
  const state = cardStore.getState();
  if (!decision.formatDue) return { reason: "formatting was not due for this card", quiet: true };
  if (state.cardRows[drivePath]?.ingestToken !== token) {
    return { reason: "a newer import of this card took over", quiet: true };
  }
  if (activeCardMonitor() !== monitor || !authStore.getState().isAuthenticated) {
    return { reason: "signed out during the import", quiet: true };
  }
  if (!state.formatCard) return { reason: "formatting was switched off", quiet: false };
  if (Object.values(state.copyJobs).some((job) => job.drivePath === drivePath)) {
    return { reason: "another copy from this drive is still running", quiet: false };
  }
  const copied = copy.videos.length + copy.photos.length;
  if (!copy.localDir || copied === 0 || copy.videos.some((video) => video.safe_copy_verified !== true)) {
    return { reason: "the copy in Sorvane is not verified", quiet: false };
  }
  if (decision.backupEnabled && !(backup?.completed && backup.verifiedFiles === copied)) {
    return { reason: "the SSD backup of this copy did not complete", quiet: false };
  }
  return null;
}

/** The current name of the card as the last drive poll saw it. */
function currentVolumeName(drive: Pick<RemovableDrive, "path" | "name">): string {
  return cardStore.getState().detectedDrives.find((detected) => detected.path === drive.path)?.name ?? drive.name;
}

/** Formats the card when this run decided to and the gate still agrees; returns the copy with the outcome. */
export async function formatCardIfAllowed(
  input: FormatGateInput & { drive: RemovableDrive; setStatus: StatusSetter },
): Promise<SafeCopy> {
  const { monitor, drive, copy, setStatus, token } = input;
  if (!input.decision.formatDue) return copy;
  const { addNotification } = useAppStore.getState();
  const refusal = formatGateRefusal(input);
  if (refusal) {
    console.warn(`[Format] ${drive.name} not formatted: ${refusal.reason}`);
    const formatError = `Format skipped: ${refusal.reason}`;
    if (!refusal.quiet) {
      addNotification({ type: "error", message: `Copied into Sorvane, but ${drive.name} was not formatted: ${refusal.reason}`, duration: 10000 });
    }
    return { ...copy, formatError };
  }
  setStatus("formatting", `Formatting ${drive.name}...`);
  try {
    await formatRemovableDrive(drive.path, currentVolumeName(drive));
  } catch (failure) {
    const error = errorText(failure);
    monitor.updateCardRow(drive.path, {
      error, message: `Copied into Sorvane. Format failed: ${error}`, safeToRemove: true,
    }, token);
    addNotification({ type: "error", message: `Copied into Sorvane, but ${drive.name} was not formatted: ${error}`, duration: 10000 });
    return { ...copy, formatError: error };
  }
  const formattedAt = new Date().toISOString();
  monitor.updateCardRow(drive.path, { formattedAt }, token);
  // The core unmounts the card after formatting.
  void monitor.pollDrives();
  return { ...copy, videos: copy.videos.map((video) => ({ ...video, card_formatted_at: formattedAt })) };
}
