// Rules over card rows: the status groups, whether a card's copy is
// verified or already loaded, whether it may be combined with the customer
// being edited, and the identifiers of ingest runs.
import type { CopiedMediaFile, Customer } from "../core/backend_records";
import type { ImportedClip } from "../workflow/imported_clip";
import type { CardRow } from "./card_types";

const ACTIVE: readonly string[] = ["scanning", "copying", "backing_up", "formatting"];
const SETTLED: readonly string[] = ["ready", "opened", "failed"];
// The drive poll never removes a row in these; a background backup may be
// left behind by a pulled card.
const COPY_BUSY: readonly string[] = ["scanning", "copying", "formatting"];

export const isActiveCardStatus = (status: string | null | undefined) => !!status && ACTIVE.includes(status);
export const isSettledCardStatus = (status: string | null | undefined) => !!status && SETTLED.includes(status);
export const isCopyBusyStatus = (status: string | null | undefined) => !!status && COPY_BUSY.includes(status);
export const hasSettledRow = (row: CardRow | null | undefined) => !!row && isSettledCardStatus(row.status);

/** Drive paths present now, absent at the previous poll, whose row may be dropped. */
export function reappearedDriveRows(
  rows: Readonly<Record<string, CardRow>>,
  previous: ReadonlySet<string> | readonly string[],
  current: readonly string[],
): string[] {
  const before = new Set(previous);
  return current.filter((path) => !before.has(path) && rows[path] !== undefined && !isCopyBusyStatus(rows[path].status));
}

export function isCardCopyVerified(row: CardRow | null | undefined): boolean {
  if (!row?.localDir || !row.videos) return false;
  return row.videos.every((clip) => clip.safe_copy_verified || !clip.original_path);
}

export function isCardLoaded(
  row: CardRow | null | undefined,
  clips: readonly ImportedClip[],
  photos: readonly string[],
): boolean {
  const videos = row?.videos ?? [];
  const rowPhotos = row?.photos ?? [];
  if (videos.length === 0 && rowPhotos.length === 0) return false;
  const clipPaths = new Set(clips.map((clip) => clip.path));
  const photoPaths = new Set(photos);
  return videos.every((clip) => clipPaths.has(clip.path)) && rowPhotos.every((photo) => photoPaths.has(photo));
}

/**
 * Whether the card's footage is part of the day: a card joins whole, so it
 * is in the day once any of its clips is loaded in the import or has gone to
 * the render queue with its customer's item (`queuedClips`: the items'
 * source clips). Such a card is never added again.
 */
export function isCardInDay(
  row: CardRow | null | undefined,
  clips: readonly ImportedClip[],
  photos: readonly string[],
  queuedClips: readonly { path: string }[],
): boolean {
  if (isCardLoaded(row, clips, photos)) return true;
  const known = new Set([...clips.map((clip) => clip.path), ...queuedClips.map((clip) => clip.path)]);
  return (row?.videos ?? []).some((clip) => known.has(clip.path));
}

/**
 * The cards of this run the day has not taken in yet: still being copied, or
 * copied and waiting to join. A failed or resumed card is the operator's.
 */
export function cardsNotYetInDay(
  rows: Readonly<Record<string, CardRow>>,
  clips: readonly ImportedClip[],
  photos: readonly string[],
  queuedClips: readonly { path: string }[],
): CardRow[] {
  return Object.values(rows).filter((row) => !row.resumedFromDisk && (isActiveCardStatus(row.status) ||
    (row.status === "ready" && (row.videos?.length ?? 0) > 0 && !isCardInDay(row, clips, photos, queuedClips))));
}

export const isManualCustomerId = (id: string | null | undefined): boolean => !!id && id.startsWith("manual_");

export const normalizePersonName = (name: string | null | undefined): string =>
  (name ?? "").toLowerCase().replace(/\s+/g, " ").trim();

export type ProbeMatchKind = "qr" | "name-match" | "mismatch" | "no-probe";

export function probeMatchKind(row: CardRow, customer: Customer): ProbeMatchKind {
  if (!row.customerId) return "no-probe";
  if (row.customerId === customer.id) return "qr";
  const probedName = normalizePersonName(row.customerName);
  if (isManualCustomerId(customer.id) && !isManualCustomerId(row.customerId) && probedName !== ""
      && probedName === normalizePersonName(customer.name)) {
    return "name-match";
  }
  return "mismatch";
}

export type CardCombineDecision =
  | { kind: "none" }
  | { kind: "pending-copy" }
  | { kind: "qr" }
  | { kind: "name-match"; probed: { id: string; name: string } }
  | { kind: "offer-confirm" }
  | { kind: "mismatch"; probedName: string };

export function cardCombineDecision(
  row: CardRow | null | undefined,
  customer: Customer | null | undefined,
  clips: readonly ImportedClip[],
  photos: readonly string[],
): CardCombineDecision {
  if (!row || !customer || clips.length === 0) return { kind: "none" };
  if (isCardLoaded(row, clips, photos)) return { kind: "none" };
  const kind = probeMatchKind(row, customer);
  if (!isCardCopyVerified(row)) return { kind: kind === "qr" || kind === "name-match" ? "pending-copy" : "none" };
  switch (kind) {
    case "qr":
      return { kind: "qr" };
    case "name-match":
      return { kind: "name-match", probed: { id: row.customerId!, name: row.customerName ?? "" } };
    case "no-probe":
      return { kind: "offer-confirm" };
    default:
      return { kind: "mismatch", probedName: row.customerName || "another customer" };
  }
}

export function cardActionHint(
  row: CardRow | null | undefined,
  customer: Customer | null | undefined,
  clips: readonly ImportedClip[],
  photos: readonly string[],
): "combine" | "pending" | null {
  if (!row || row.status === "opened" || row.status === "failed" || row.combinedAt) return null;
  const { kind } = cardCombineDecision(row, customer, clips, photos);
  if (kind === "qr" || kind === "name-match") return "combine";
  return kind === "pending-copy" ? "pending" : null;
}

// What the operator (or the passes working for them) changed on a clip,
// carried over onto a freshly scanned record of the same clip.
const OPERATOR_FIELDS = [
  "customer", "video_type", "included", "order", "trim_in", "trim_out", "trimmed_by_hand", "exit_time", "deploy_time",
  "exit_confidence", "deploy_confidence", "camera_source", "import_batch", "detected_exit_time",
  "detected_deploy_time", "detected_exit_confidence", "detection_status", "needs_review", "face_best_time",
  "face_score", "face_center_x", "face_start_time", "face_end_time", "face_highlight_start",
  "face_analysis_version",
] as const satisfies readonly (keyof ImportedClip)[];

export function mergeOperatorEdits(older: ImportedClip, fresh: ImportedClip): ImportedClip {
  const merged: Record<string, unknown> = { ...fresh };
  for (const field of OPERATOR_FIELDS) {
    const value = older[field];
    if (value !== undefined && value !== null) merged[field] = value;
  }
  return merged as unknown as ImportedClip;
}

/** Six random base-36 characters: keeps two runs started in one millisecond apart. */
export const randomSuffix = (): string =>
  Array.from({ length: 6 }, () => Math.floor(Math.random() * 36).toString(36)).join("");

export const newIngestToken = (drivePath: string, now: number = Date.now()): string =>
  `${drivePath}@${now}_${randomSuffix()}`;

export const completedIngestKey = (drivePath: string, token?: string | null): string =>
  `${drivePath}::${token || "notoken"}`;

const GONE_TEXTS = ["cannot resolve drive path", "not mounted", "no such file or directory", "could not find disk"];

/** An eject that failed because the card is no longer there. */
export function isEjectGoneError(error: unknown): boolean {
  const text = (typeof error === "string" ? error : error instanceof Error ? error.message : String(error ?? ""))
    .toLowerCase();
  return GONE_TEXTS.some((gone) => text.includes(gone));
}

/** The job id of the copies' read-back before a format: "verify:{volume's canonical path}". */
export const FORMAT_CHECK_JOB_PREFIX = "verify:";

const withoutTrailingSlash = (path: string) => path.replace(/\/+$/, "");

/** The drive path of the row being formatted that a read-back job reports on; null when none is. */
export function formatCheckDrive(jobId: string, rows: Readonly<Record<string, CardRow>>): string | null {
  if (!jobId.startsWith(FORMAT_CHECK_JOB_PREFIX)) return null;
  const volume = withoutTrailingSlash(jobId.slice(FORMAT_CHECK_JOB_PREFIX.length));
  const formatting = Object.values(rows).filter((row) => row.status === "formatting");
  const named = formatting.find((row) => withoutTrailingSlash(row.drivePath) === volume);
  if (named) return named.drivePath;
  // The canonical path differs from the detected one only through a link;
  // with a single card being formatted, the check is that card's.
  return formatting.length === 1 ? formatting[0].drivePath : null;
}

/** Where a clip was read from: its card file once it points at a copy. */
export const clipSourcePath = (clip: ImportedClip): string => clip.original_path || clip.path;

/** The clip pointed at its verified copy in `folder`, keeping where it came from. */
export function relinkClipToCopy(clip: ImportedClip, file: CopiedMediaFile, folder: string): ImportedClip {
  return {
    ...clip,
    path: file.path,
    original_path: clip.original_path || file.source_path,
    safe_copy_dir: folder,
    safe_copy_verified: file.verified,
    size_bytes: file.size_bytes || clip.size_bytes,
  };
}
