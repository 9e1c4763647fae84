// What a customer's filming mode means for clips whose camera is not known
// by card: with only the customer's own camera there is no outside landing
// shot, and the opening (and the jump's end) depends on who held the camera.
import { formatFpValue } from "../autoedit/clip_fingerprint";
import { clipName } from "../core/clip_helpers";
import { fpLog } from "../autoedit/fp_log";
import { customerOpening, jumpTrimOut } from "./canopy_opening";
import type { FilmingMode, ImportedClip } from "./imported_clip";


function clipForMode(clip: ImportedClip, mode: FilmingMode): ImportedClip {
  if (clip.camera_source) return clip;
  if (clip.video_type === "landing" && mode === "handcam") {
    const trimOut = clip.duration ?? clip.trim_out;
    fpLog(`setCustomerFilmingMode re-type ${clipName(clip)}: landing→background, trims ` +
      `${formatFpValue(clip.trim_in)}-${formatFpValue(clip.trim_out)} → 0-${formatFpValue(trimOut)}`, "warn");
    const retyped: ImportedClip = { ...clip, video_type: "background", trim_in: 0 };
    if (trimOut !== undefined) retyped.trim_out = trimOut;
    return retyped;
  }
  if (clip.video_type === "skydive" && clip.camera_opening_time !== undefined && mode !== "combi") {
    const opening = customerOpening(mode, clip.camera_opening_time, clip.exit_time);
    const end = jumpTrimOut(opening, mode, clip.duration);
    if (end !== clip.trim_out) {
      fpLog(`setCustomerFilmingMode re-derive ${clipName(clip)} (${mode}): trim_out ` +
        `${formatFpValue(clip.trim_out)}→${formatFpValue(end)}`, "warn");
    }
    return { ...clip, deploy_time: opening, detected_deploy_time: opening, trim_out: end };
  }
  return clip;
}

/** The list with the customer's clips adjusted to `mode`; other clips are the same records. */
export function clipsForFilmingMode(clips: readonly ImportedClip[], customerId: string, mode: FilmingMode): ImportedClip[] {
  return clips.map((clip) => (clip.customer?.id === customerId ? clipForMode(clip, mode) : clip));
}
