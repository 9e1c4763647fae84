// Small clip rules that many parts of the interface share.
import type { ImportedClip } from "../workflow/imported_clip";

export interface Markers {
  trim_in: number;
  trim_out: number;
  exit_time?: number;
  deploy_time?: number;
  landing_time?: number;
}

/** The markers of an empty editor. */
export const defaultMarkers: Markers = { trim_in: 0, trim_out: 0 };

export function defaultMarkersForType(duration: number, type: string | undefined): Markers {
  if (type !== "skydive") return { trim_in: 0, trim_out: duration };
  return { trim_in: 0, trim_out: duration, exit_time: 0.1 * duration, deploy_time: 0.6 * duration };
}

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
export const isValidEmail = (text: string | null | undefined): boolean => !!text && EMAIL.test(text);

export const isIncluded = (clip: ImportedClip) => clip.included !== false;

export function isTelemetryDetectedJump(clip: ImportedClip): boolean {
  return isIncluded(clip) && clip.video_type === "skydive" && clip.detected_exit_time !== undefined;
}

/** The last component of a slash-separated path. */
export const baseName = (path: string): string => path.slice(path.lastIndexOf("/") + 1);
/** A clip's name as the log lines show it. */
export const clipName = (clip: ImportedClip): string => clip.filename ?? baseName(clip.path);
const stem = (name: string) => (name.includes(".") ? name.slice(0, name.lastIndexOf(".")) : name).toLowerCase();

/** A dropzone intro or outro clip that a render puts around the customer's clips. */
export function isBrandingClip(clip: ImportedClip): boolean {
  const name = stem(clipName(clip));
  const path = clip.path.toLowerCase();
  return clip.video_type === "intro" || name === "dz_intro" || path.includes("/intros/intro_") ||
    clip.video_type === "outro" || name === "dz_outro" || path.includes("/outros/outro_");
}

/** The clip the editor opens for a customer's group. */
export function pickEditorClip(clips: ImportedClip[]): ImportedClip | undefined {
  const sorted = [...clips].sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
  const firstJumpOrFirst = (list: ImportedClip[]) => list.find((clip) => clip.video_type === "skydive") ?? list[0];
  const ownClips = sorted.filter((clip) => !isBrandingClip(clip));
  return firstJumpOrFirst(ownClips.filter(isIncluded)) ?? firstJumpOrFirst(ownClips) ??
    sorted.find(isIncluded) ?? sorted[0];
}
