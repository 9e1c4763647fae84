// The customer's edit as the service keeps it: the saved object, its keys in
// a fixed order, and the clip record that leaves out what only matters
// inside one run (customer, QR result, thumbnail, review mark, speech
// windows, size, batch).
import type { ImportedClip } from "../workflow/imported_clip";

/** The saved clip fields, in the order they are written. */
export const SESSION_CLIP_KEYS = [
  "path", "filename", "created_at", "duration", "video_type", "camera_source", "filming_mode",
  "original_path", "safe_copy_dir", "safe_copy_verified", "backup_dir", "backup_completed_at", "card_formatted_at",
  "trim_in", "trim_out", "trimmed_by_hand", "included", "order", "exit_time", "deploy_time", "exit_confidence", "deploy_confidence",
  "detected_exit_time", "detected_deploy_time", "detected_exit_confidence", "camera_opening_time",
  "freefall_gyro_avg", "freefall_accel_floor", "brightness_score", "motion_score",
  "face_best_time", "face_score", "face_center_x", "face_start_time", "face_end_time", "face_highlight_start",
  "face_analysis_version", "detection_algorithm_version", "detection_status",
] as const;

export type SessionClipRecord = Partial<Record<(typeof SESSION_CLIP_KEYS)[number], unknown>>;

export interface SessionMusicData {
  selected_track_id?: string | null;
  music_start_offset?: number;
  fade_out_at?: number;
  drop_lands_at?: number;
  total_duration?: number;
}

export interface EditSessionData {
  customer_id: string;
  clips_data: SessionClipRecord[];
  music_data: SessionMusicData;
  auto_edit_summary: Record<string, unknown>;
  import_source?: string;
  filming_mode?: string;
  clip_count: number;
  total_duration?: number;
}

export interface SessionExtras {
  selectedTrackId?: string | null;
  musicSync?: unknown;
  summary?: unknown;
  importSource?: string;
}

const ALIGNMENT_KEYS = ["music_start_offset", "fade_out_at", "drop_lands_at", "total_duration"] as const;

const asRecord = (value: unknown): Record<string, unknown> | null =>
  value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;

/** Only keys whose value is set go in; a null stays a null. */
function put(target: Record<string, unknown>, key: string, value: unknown): void {
  if (value !== undefined) target[key] = value;
}

export function sessionClipRecord(clip: ImportedClip, filmingMode: string | undefined): SessionClipRecord {
  const source: Record<string, unknown> = { ...clip, filming_mode: filmingMode };
  const record: Record<string, unknown> = {};
  for (const key of SESSION_CLIP_KEYS) put(record, key, source[key]);
  return record;
}

export function buildEditSessionData(
  customerId: string,
  clips: readonly ImportedClip[],
  filmingMode: string | undefined,
  { selectedTrackId, musicSync, summary, importSource }: SessionExtras,
): EditSessionData {
  const music: Record<string, unknown> = {};
  put(music, "selected_track_id", selectedTrackId);
  const alignment = asRecord(musicSync);
  if (alignment) for (const key of ALIGNMENT_KEYS) put(music, key, alignment[key]);
  const summaryRecord = asRecord(summary);

  const data: Record<string, unknown> = {};
  put(data, "customer_id", customerId);
  put(data, "clips_data", clips.map((clip) => sessionClipRecord(clip, filmingMode)));
  put(data, "music_data", music);
  put(data, "auto_edit_summary", summaryRecord ?? {});
  put(data, "import_source", importSource);
  put(data, "filming_mode", filmingMode);
  put(data, "clip_count", clips.filter((clip) => clip.included !== false).length);
  put(data, "total_duration", summaryRecord?.total_duration);
  return data as unknown as EditSessionData;
}
