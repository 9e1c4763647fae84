// One customer's finished edit on its way to them: a self-contained snapshot
// of the clips, branding, music plan and render options, plus what rendering
// and delivery fill in as the item moves on. Absent keys are not stored.
import { isIntroClip, isOutroClip } from "../autoedit/branding_clip";
import type { Transition } from "../autoedit/output_timeline";
import type { Customer, MusicTrack, RenderStatus } from "../core/backend_records";
import type { FilmingMode, ImportedClip } from "../workflow/imported_clip";

export type { RenderStatus };

// The record keys a render clip carries over, besides the trims, length and order.
const CARRIED_KEYS = [
  "filename", "created_at", "video_type", "camera_source", "included", "thumbnail_path", "original_path",
  "safe_copy_dir", "safe_copy_verified", "backup_dir", "backup_completed_at", "card_formatted_at", "exit_time",
  "deploy_time", "exit_confidence", "deploy_confidence", "detected_exit_time", "detected_deploy_time",
  "detected_exit_confidence", "camera_opening_time", "detection_algorithm_version", "face_best_time",
  "face_score", "face_center_x", "face_start_time", "face_end_time", "face_highlight_start",
  "face_analysis_version", "trimmed_by_hand",
] as const satisfies readonly (keyof ImportedClip)[];

/** A clip of an item: the clip's record as it was when the item was made. */
export type RenderClip = Pick<ImportedClip, (typeof CARRIED_KEYS)[number]> & {
  path: string;
  trim_in: number;
  trim_out: number;
  duration: number;
  order: number;
};

export type EndingStyleName = "fade_black" | "fade_black_music_swell";

export interface RenderQueueItem {
  id: string;
  customer?: Customer;
  source_clips: RenderClip[];
  clips: RenderClip[];
  music_track?: MusicTrack;
  music_start_offset?: number;
  music_fade_out_at?: number;
  duck_intro: boolean;
  filming_mode: FilmingMode;
  canopy_start_secs: number | null;
  canopy_end_secs: number | null;
  ending_style: EndingStyleName;
  music_paths?: string[];
  music_switch_secs?: number[];
  clip_transitions: Transition[];
  replay_clip_index: number;
  replay_at_secs: number;
  replay_slomo_secs: number;
  replay_speed: number;
  slomo_style: number;
  import_source?: string;
  logo_path?: string;
  output_path: string;
  status: RenderStatus;
  progress: number;
  created_at: string;
  imported_photos?: string[];
  selected_photos?: string[];
  social_enabled: boolean;
  stills_enabled: boolean;
  auto_send?: boolean;
  completion_stage?: string;
  completed_at?: string;
  social_output_path?: string;
  thumbnail_path?: string;
  email_thumbnail_path?: string;
  upload_progress_id?: string;
  uploaded_video_url?: string;
  uploaded_social_video_url?: string;
  uploaded_thumbnail_url?: string;
  uploaded_email_thumbnail_url?: string;
  uploaded_photos_at?: string;
  photos_purchased_upfront?: boolean;
  complete_acknowledged_at?: string;
  sent_at?: string;
  archived_at?: string;
  telemetry_shared_at?: string;
  error?: string;
}

export { isIntroClip, isOutroClip };

const DEFAULT_TRIM_OUT = 60;

/** The render clip of an imported clip at position `order` of the edit. */
export function toRenderClip(clip: ImportedClip, order: number): RenderClip {
  const copy: RenderClip = {
    path: clip.path,
    trim_in: clip.trim_in ?? 0,
    trim_out: clip.trim_out ?? clip.duration ?? DEFAULT_TRIM_OUT,
    duration: clip.duration ?? 0,
    order,
  };
  const fields = copy as unknown as Record<string, unknown>;
  for (const key of CARRIED_KEYS) {
    if (clip[key] !== undefined) fields[key] = clip[key];
  }
  return copy;
}

/** The dropzone's intro or outro file as a clip of the render. */
export function brandingClip(kind: "intro" | "outro", path: string, duration: number, order: number): RenderClip {
  return {
    path, filename: `dz_${kind}`, trim_in: 0, trim_out: duration, duration, video_type: kind, included: true, order,
  };
}

/** The customer's own clips of an item: what editing again, the reel and telemetry sharing start from. */
export function renderSourceClips(item: Pick<RenderQueueItem, "source_clips" | "clips">): RenderClip[] {
  const clips = item.source_clips?.length ? item.source_clips : item.clips ?? [];
  return clips.filter((clip) => !isIntroClip(clip) && !isOutroClip(clip));
}

/** A customer's open items (not archived), in queue order; none for an empty id. */
export const openItemsOf = <T extends Pick<RenderQueueItem, "customer" | "archived_at">>(customerId: string, queue: readonly T[]): T[] =>
  customerId ? queue.filter((item) => item.customer?.id === customerId && !item.archived_at) : [];
