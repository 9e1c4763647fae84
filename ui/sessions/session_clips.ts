// Turning saved clip records back into clips: a saved record laid over a
// freshly processed clip, or a clip rebuilt from its record alone.
import type { Customer } from "../core/backend_records";
import { baseName } from "../core/clip_helpers";
import { DETECTION_ALGORITHM_VERSION, isStaleSavedDetection } from "../workflow/detection_results";
import type { ImportedClip } from "../workflow/imported_clip";
import { SAFE_COPY_FIELDS } from "./safe_copy_fields";

export type SavedClip = Record<string, unknown>;

const FACE_FIELDS = [
  "face_best_time", "face_score", "face_center_x", "face_start_time", "face_end_time", "face_highlight_start",
  "face_analysis_version",
] as const;
const DETECTION_FIELDS = [
  "video_type", "trim_out", "exit_time", "deploy_time", "exit_confidence", "deploy_confidence",
  "detected_exit_time", "detected_deploy_time", "detected_exit_confidence", "camera_opening_time",
  "detection_algorithm_version",
] as const;
const MOMENT_FIELDS = [
  "exit_time", "deploy_time", "exit_confidence", "deploy_confidence", "detected_exit_time", "detected_deploy_time",
  "detected_exit_confidence", "camera_opening_time",
] as const;

const isSet = (value: unknown) => value !== undefined && value !== null;
const savedText = (saved: SavedClip, key: string) => (typeof saved[key] === "string" ? (saved[key] as string) : undefined);

/** A saved record's file name: its `filename`, else the last part of its path. */
export const savedName = (saved: SavedClip): string => savedText(saved, "filename") || baseName(String(saved.path ?? ""));

/** The saved record read as a clip, for the comparisons that take clips. */
const asClip = (saved: SavedClip) => saved as unknown as ImportedClip;

export interface MergedClip {
  preferredFreshDetection: boolean;
  video: ImportedClip;
}

export function mergeRestoredClip(saved: SavedClip, fresh: ImportedClip, index: number, customer: Customer | null): MergedClip {
  const stale = isStaleSavedDetection(asClip(saved), fresh);
  if (stale) {
    console.warn("[Restore] Ignoring stale saved skydive detection; using fresh GPMF analysis", {
      filename: fresh.filename ?? savedName(saved),
      savedVersion: saved.detection_algorithm_version ?? "none",
      currentVersion: DETECTION_ALGORITHM_VERSION,
      savedType: saved.video_type, freshType: fresh.video_type,
      savedExit: saved.exit_time, freshExit: fresh.exit_time,
      savedDeploy: saved.deploy_time, freshDeploy: fresh.deploy_time,
    });
  }
  const freshFields = fresh as unknown as Record<string, unknown>;
  const merged: Record<string, unknown> = { ...fresh };
  const take = (key: string, value: unknown) => {
    if (isSet(value)) merged[key] = value;
    else delete merged[key];
  };
  const savedOrFresh = (key: string) => take(key, isSet(saved[key]) ? saved[key] : freshFields[key]);

  take("customer", fresh.customer ?? customer ?? undefined);
  take("duration", isSet(fresh.duration) ? fresh.duration : saved.duration);
  for (const key of ["camera_source", ...SAFE_COPY_FIELDS, "trim_in", "trimmed_by_hand", "brightness_score", "motion_score", ...FACE_FIELDS]) {
    savedOrFresh(key);
  }
  merged.included = isSet(saved.included) ? saved.included : fresh.included ?? true;
  merged.order = isSet(saved.order) ? saved.order : fresh.order ?? index;
  for (const key of DETECTION_FIELDS) {
    if (stale) take(key, freshFields[key]);
    else savedOrFresh(key);
  }
  merged.detection_status = stale
    ? fresh.detection_status
    : (isSet(saved.detection_status) ? saved.detection_status : fresh.detection_status) ?? "complete";
  if (merged.detection_status === undefined) delete merged.detection_status;
  return { preferredFreshDetection: stale, video: merged as unknown as ImportedClip };
}

export function clipFromSessionRecord(saved: SavedClip, index: number, batchId: string): ImportedClip {
  const clip: Record<string, unknown> = {
    path: String(saved.path ?? ""),
    filename: savedName(saved),
    size_bytes: 0,
    created_at: savedText(saved, "created_at") ?? "",
  };
  const copy = (key: string) => {
    if (isSet(saved[key])) clip[key] = saved[key];
  };
  for (const key of ["duration", "video_type", "camera_source"]) copy(key);
  clip.import_batch = batchId;
  for (const key of [...SAFE_COPY_FIELDS, "trim_in", "trim_out", "trimmed_by_hand"]) copy(key);
  clip.included = isSet(saved.included) ? saved.included : true;
  clip.order = isSet(saved.order) ? saved.order : index;
  for (const key of MOMENT_FIELDS) copy(key);
  clip.freefall_gyro_avg = isSet(saved.freefall_gyro_avg) ? saved.freefall_gyro_avg : null;
  clip.freefall_accel_floor = isSet(saved.freefall_accel_floor) ? saved.freefall_accel_floor : null;
  for (const key of ["brightness_score", "motion_score", ...FACE_FIELDS, "detection_algorithm_version"]) copy(key);
  clip.detection_status = isSet(saved.detection_status) ? saved.detection_status : "complete";
  return clip as unknown as ImportedClip;
}
