// What the card monitor keeps in web storage: finished ingests (so a copy
// can be opened after a restart), the fingerprints of cards already copied,
// and the backup settings. Storage faults never reach the caller: an
// unreadable value reads as empty and a failed write is dropped.
import type { RemovableDrive } from "../core/backend_records";
import { localDateString } from "../core/local_date";
import type { CompletedIngest } from "./card_types";

export const COMPLETED_INGESTS_KEY = "sorvane_completed_ingests_v1";
export const FINGERPRINTS_V3_KEY = "sorvane_ingested_card_fingerprints_v3";
export const FINGERPRINTS_V2_KEY = "sorvane_ingested_card_fingerprints_v2";
export const BACKUP_ENABLED_KEY = "sorvane_backup_enabled";
export const BACKUP_ROOT_KEY = "sorvane_backup_root";
const MAX_COMPLETED_INGESTS = 20;

function quietly<T>(step: () => T, fallback: T): T {
  try {
    return step();
  } catch {
    return fallback;
  }
}

const readText = (key: string): string | null => quietly(() => localStorage.getItem(key), null);
const writeText = (key: string, value: string): void => quietly(() => localStorage.setItem(key, value), undefined);

function readJson(key: string): unknown {
  const text = readText(key);
  return text === null ? null : quietly(() => JSON.parse(text) as unknown, null);
}

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

// Completed ingests, oldest first.

export function readCompletedIngests(): CompletedIngest[] {
  const value = readJson(COMPLETED_INGESTS_KEY);
  return Array.isArray(value) ? value.filter((record): record is CompletedIngest => isPlainObject(record)) : [];
}

export function writeCompletedIngests(records: readonly CompletedIngest[]): void {
  writeText(COMPLETED_INGESTS_KEY, JSON.stringify(records));
}

/** Whether the record's copy was made on the local day `today` ("YYYY-MM-DD"). */
export const isIngestOfDay = (record: Pick<CompletedIngest, "completedAt">, today: string): boolean =>
  Number.isFinite(record.completedAt) && localDateString(new Date(record.completedAt)) === today;

/**
 * Stamps the dropzone when missing and replaces a record of the same key.
 * Every copy of today stays, so the day knows all its cards however many
 * there are; of older records the newest are kept up to 20 in all.
 */
export function recordCompletedIngest(record: CompletedIngest, dropzoneId?: string | number | null): void {
  const stamped = { ...record, dropzoneId: record.dropzoneId ?? dropzoneId ?? null };
  const records = [...readCompletedIngests().filter((old) => old.key !== record.key), stamped];
  const today = localDateString();
  const ofToday = records.filter((old) => isIngestOfDay(old, today));
  const older = records.filter((old) => !isIngestOfDay(old, today));
  const room = Math.max(0, MAX_COMPLETED_INGESTS - ofToday.length);
  const keep = new Set([...ofToday, ...older.slice(Math.max(0, older.length - room))]);
  const kept = records.filter((old) => keep.has(old));
  writeCompletedIngests(kept);
}

/** The copy joined the day: its record stays, marked, so the card is known as copied for the rest of the day. */
export function markCompletedIngestUsed(key: string | null | undefined, when: Date = new Date()): void {
  if (!key) return;
  const records = readCompletedIngests();
  if (!records.some((record) => record.key === key && !record.usedAt)) return;
  writeCompletedIngests(records.map((record) =>
    (record.key === key && !record.usedAt ? { ...record, usedAt: when.toISOString() } : record)));
}

export function removeCompletedIngest(key: string | null | undefined): void {
  if (!key) return;
  const records = readCompletedIngests();
  const kept = records.filter((record) => record.key !== key);
  if (kept.length !== records.length) writeCompletedIngests(kept);
}

// Card fingerprints: what a card held when it was copied.

export const cardFingerprint = (drive: Pick<RemovableDrive, "name" | "video_count" | "photo_count" | "media_bytes">) =>
  `${drive.name}:${drive.video_count}v:${drive.photo_count}p:${drive.media_bytes}b`;

export interface StoredFingerprints {
  /** Drive path -> every fingerprint copied from it. */
  v3: Record<string, string[]>;
  /** The older form, read only: drive path -> the last fingerprint. */
  v2: Record<string, string>;
}

export function readFingerprints(): StoredFingerprints {
  const v3 = readJson(FINGERPRINTS_V3_KEY);
  const v2 = readJson(FINGERPRINTS_V2_KEY);
  return { v3: isPlainObject(v3) ? (v3 as Record<string, string[]>) : {}, v2: isPlainObject(v2) ? (v2 as Record<string, string>) : {} };
}

export function isFingerprintIngested(stored: StoredFingerprints, drivePath: string, fingerprint: string): boolean {
  const list = stored.v3[drivePath];
  return (Array.isArray(list) && list.includes(fingerprint)) || stored.v2[drivePath] === fingerprint;
}

/** Appends (never prunes) the fingerprint to the drive's list. */
export function recordIngestedFingerprint(drivePath: string, fingerprint: string): void {
  const { v3 } = readFingerprints();
  const list = Array.isArray(v3[drivePath]) ? v3[drivePath] : [];
  if (list.includes(fingerprint)) return;
  writeText(FINGERPRINTS_V3_KEY, JSON.stringify({ ...v3, [drivePath]: [...list, fingerprint] }));
}

// Backup settings. The format switch is deliberately absent: it holds for one run only.

export const readBackupEnabled = (): boolean => readText(BACKUP_ENABLED_KEY) === "true";
export const writeBackupEnabled = (on: boolean): void => writeText(BACKUP_ENABLED_KEY, on ? "true" : "false");
export const readBackupRoot = (): string | null => readText(BACKUP_ROOT_KEY) || null;
export const writeBackupRoot = (path: string): void => writeText(BACKUP_ROOT_KEY, path);
