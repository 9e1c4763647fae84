// The records of the card monitor: one row per camera card, the copy jobs
// that feed it, and what the monitor publishes for the header and the day
// sidebar. Types only, so the store can name them without importing the
// monitor.
import type { ImportedClip } from "../workflow/imported_clip";

export type CardStatus = "scanning" | "copying" | "backing_up" | "formatting" | "ready" | "opened" | "failed";

/** The progress fields of both copies; cleared together when a run starts over or fails. */
export const COPY_PROGRESS_FIELDS = [
  "progress", "copiedBytes", "totalBytes", "currentFile", "fileIndex", "totalFiles", "bytesPerSecond",
] as const;
export const BACKUP_PROGRESS_FIELDS = [
  "backupProgress", "backupCopiedBytes", "backupTotalBytes", "backupCurrentFile", "backupFileIndex",
  "backupTotalFiles", "backupBytesPerSecond",
] as const;

export interface CardRow {
  drivePath: string;
  driveName: string;
  status: CardStatus;
  message: string;
  safeToRemove: boolean;
  /** The ingest run that owns the row: "{drive path}@{ms}_{6 base-36}". */
  ingestToken?: string;
  error?: string;
  progress?: number;
  copiedBytes?: number;
  totalBytes?: number;
  currentFile?: string;
  fileIndex?: number;
  totalFiles?: number;
  bytesPerSecond?: number;
  backupProgress?: number;
  backupCopiedBytes?: number;
  backupTotalBytes?: number;
  backupCurrentFile?: string;
  backupFileIndex?: number;
  backupTotalFiles?: number;
  backupBytesPerSecond?: number;
  localDir?: string;
  videos?: ImportedClip[];
  photos?: string[];
  backupDir?: string;
  formattedAt?: string;
  ejectedAt?: string;
  combinedAt?: string;
  /** When the card joined the day beside the import already loaded. */
  addedToDayAt?: string;
  ejecting?: boolean;
  customerName?: string;
  customerId?: string;
  resumedFromDisk?: boolean;
  /** What the card held when it was copied (cardFingerprint); set on rows kept from an earlier run. */
  fingerprint?: string;
}

/** Fields an update may carry; a field given as undefined is removed from the row. */
export type CardRowFields = Partial<CardRow>;

export type CopyPhase = "copy" | "backup";

export interface CopyJob {
  drivePath: string;
  phase: CopyPhase;
  ingestToken?: string;
}

/** A finished ingest kept in web storage so its copy can be opened after a restart. */
export interface CompletedIngest {
  key: string;
  dropzoneId?: string | number | null;
  drivePath: string;
  driveName: string;
  ingestToken?: string;
  localDir?: string;
  videos?: ImportedClip[];
  photos?: string[];
  customerName?: string;
  customerId?: string;
  completedAt: number;
  /** What the card held (cardFingerprint), so the same card found again is known as copied. */
  fingerprint?: string;
  /** When the copy joined the day (opened, added or combined); the record then stays for the day. */
  usedAt?: string;
}

/** One line of the day sidebar's card list. */
export interface CardMonitorRow {
  key: string;
  name: string;
  statusLabel: string | null;
  active: boolean;
  failed: boolean;
  safe: boolean;
  progress: number | null;
  backupProgress: number | null;
  customerName: string | null;
  customerId: string | null;
}

export interface StorageSafety {
  backupEnabled: boolean;
  /** The backup folder's path, or null when none is chosen. */
  backupRootLabel: string | null;
  formatCard: boolean;
}

export interface StorageSafetyActions {
  toggleBackup(): void;
  /** Off at once; on only after the operator confirms (the dialog of the card monitor). */
  toggleFormat(): void;
  chooseFolder(): Promise<void>;
}
