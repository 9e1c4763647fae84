// The dropzone's intro and outro clips: a render puts them around the
// customer's clips, so the cut itself never uses them.
import { baseName } from "../core/clip_helpers";
import type { ImportedClip } from "../workflow/imported_clip";

const lastComponent = (text: string | undefined) => baseName(text ?? "").toLowerCase();

function isBranding(clip: ImportedClip, kind: "intro" | "outro"): boolean {
  return clip.video_type === kind || lastComponent(clip.filename) === `dz_${kind}` ||
    lastComponent(clip.path).startsWith(`${kind}_`);
}

export const isIntroClip = (clip: ImportedClip): boolean => isBranding(clip, "intro");
export const isOutroClip = (clip: ImportedClip): boolean => isBranding(clip, "outro");
export const isIntroOrOutroClip = (clip: ImportedClip): boolean => isIntroClip(clip) || isOutroClip(clip);
