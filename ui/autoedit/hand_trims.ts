// Trims the operator set by hand carry a mark on the clip's own record, so
// the mark lives exactly as long as the trims do: saved with the edit,
// restored with it, carried through a relink or a queued item. Automatic
// re-cuts keep a marked scope's cut; only the operator's own re-cut
// clears the mark.
import type { ImportedClip } from "../workflow/imported_clip";
import { isIntroOrOutroClip } from "./branding_clip";
import { inAutoEditScope } from "./auto_edit_plan";

export const isTrimmedByHand = (clip: ImportedClip): boolean => clip.trimmed_by_hand === true;

/** Whether any clip of the customer (or of the whole import) was trimmed by hand. */
export function hasHandTrims(clips: readonly ImportedClip[], customerId?: string | null): boolean {
  return clips.some((clip) => inAutoEditScope(clip, customerId ?? undefined) && isTrimmedByHand(clip));
}

/** The list with the clip at `path` trimmed to the operator's points and marked as theirs. */
export function withHandTrims(clips: readonly ImportedClip[], path: string, trimIn: number, trimOut: number): ImportedClip[] {
  return clips.map((clip) => (clip.path === path ? { ...clip, trim_in: trimIn, trim_out: trimOut, trimmed_by_hand: true } : clip));
}

/** The list with the scope's marks taken off: the operator asked for the automatic cut. */
export function withoutHandTrimMarks(clips: readonly ImportedClip[], customerId?: string | null): ImportedClip[] {
  return clips.map((clip) => {
    if (!isTrimmedByHand(clip) || !inAutoEditScope(clip, customerId ?? undefined)) return clip;
    const { trimmed_by_hand: _mark, ...rest } = clip;
    return rest;
  });
}

/**
 * The list with the scope's clips that joined after its last cut held out
 * (every clip a cut looks at leaves it with an in point), so a kept cut
 * does not take in new footage at full length. They wait for a re-cut.
 */
export function holdOutUncutClips(clips: readonly ImportedClip[], customerId?: string | null): ImportedClip[] {
  return clips.map((clip) => (inAutoEditScope(clip, customerId ?? undefined) && clip.included !== false &&
    clip.trim_in === undefined && !isIntroOrOutroClip(clip) ? { ...clip, included: false } : clip));
}
