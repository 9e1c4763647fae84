// Edit time: the plain sum of the clip lengths in the order of the edit,
// before fades overlap clips or a slow-motion replay adds time.
import type { ImportedClip } from "../workflow/imported_clip";

export type PlanClip = Pick<ImportedClip, "video_type" | "camera_source" | "trim_in" | "trim_out" | "duration" | "exit_time">;

/** The trimmed length when both trim points are set, else the duration; never below 0. */
export function clipLength(clip: PlanClip): number {
  const length = clip.trim_in !== undefined && clip.trim_out !== undefined
    ? clip.trim_out - clip.trim_in
    : clip.duration ?? 0;
  return Number.isFinite(length) ? Math.max(0, length) : 0;
}

/** Where each clip starts in edit time. */
export function editTimeStarts(clips: readonly PlanClip[]): number[] {
  const starts: number[] = [];
  let position = 0;
  for (const clip of clips) {
    starts.push(position);
    position += clipLength(clip);
  }
  return starts;
}
