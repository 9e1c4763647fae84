// Values derived from the card state: which detected drives are camera
// cards with media, which rows belong to cards no longer in the slot, and
// the rows the day sidebar lists.
import type { RemovableDrive } from "../core/backend_records";
import type { ImportedClip } from "../workflow/imported_clip";
import { cardStatusLabel, isActiveCardStatus, isCardLoaded } from "./card_rules";
import type { CardMonitorRow, CardRow } from "./card_types";

export const cameraCardsWithMedia = (drives: readonly RemovableDrive[]): RemovableDrive[] =>
  drives.filter((drive) => drive.is_camera_card && (drive.video_count > 0 || drive.photo_count > 0));

export function offlineCardRows(rows: Readonly<Record<string, CardRow>>, drives: readonly RemovableDrive[]): CardRow[] {
  const present = new Set(cameraCardsWithMedia(drives).map((drive) => drive.path));
  return Object.values(rows).filter((row) =>
    !present.has(row.drivePath)
    && (isActiveCardStatus(row.status) || ["ready", "opened", "failed"].includes(row.status)));
}

export const hasCardActivity = (rows: Readonly<Record<string, CardRow>>, drives: readonly RemovableDrive[]): boolean =>
  cameraCardsWithMedia(drives).length > 0 || offlineCardRows(rows, drives).length > 0;

export interface MonitorInputs {
  cardRows: Readonly<Record<string, CardRow>>;
  detectedDrives: readonly RemovableDrive[];
  importedVideos: readonly ImportedClip[];
  importedPhotos: readonly string[];
}

/** Rows worth showing: running or failed, and copies not yet loaded while their card is out. */
export function monitoredCardRows({ cardRows, detectedDrives, importedVideos, importedPhotos }: MonitorInputs): CardRow[] {
  const detected = new Set(detectedDrives.map((drive) => drive.path));
  return Object.values(cardRows).filter((row) => {
    if (isActiveCardStatus(row.status) || row.status === "failed") return true;
    if (row.status !== "ready" && row.status !== "opened") return false;
    return !(isCardLoaded(row, importedVideos, importedPhotos) && !detected.has(row.drivePath));
  });
}

const rounded = (value: number | undefined) => Math.round(value ?? 0);

export function cardMonitorRows(inputs: MonitorInputs): CardMonitorRow[] {
  const detectedOnly = cameraCardsWithMedia(inputs.detectedDrives)
    .filter((drive) => inputs.cardRows[drive.path] === undefined)
    .map((drive): CardMonitorRow => ({
      key: `detected::${drive.path}`, name: drive.name, statusLabel: "Detected — open Import to copy",
      active: false, failed: false, safe: false, progress: null, backupProgress: null,
      customerName: null, customerId: null,
    }));
  const rows = monitoredCardRows(inputs).map((row): CardMonitorRow => ({
    key: `${row.drivePath}::${row.ingestToken ?? ""}`,
    name: row.driveName,
    statusLabel: cardStatusLabel(row),
    active: isActiveCardStatus(row.status),
    failed: row.status === "failed",
    safe: row.status === "ready" || row.safeToRemove,
    progress: row.status === "copying" || row.status === "scanning" ? rounded(row.progress)
      // The read-back of the copies before the erase, once the core reports it.
      : row.status === "formatting" && row.progress !== undefined ? rounded(row.progress) : null,
    backupProgress: row.status === "backing_up" ? rounded(row.backupProgress) : null,
    customerName: row.customerName ?? null,
    customerId: row.customerId ?? null,
  }));
  return [...detectedOnly, ...rows];
}
