// Where the exit falls in the finished cut and how the music lines up with
// it: the track starts so that its drop lands on the exit, and fades out
// before the closing words.
import type { CameraSource, ImportedClip } from "../workflow/imported_clip";
import type { IntercutChoice, SkydivePlan } from "./skydive_plans";

export interface AutoEditSummary {
  interview_duration: number;
  pre_exit_duration: number;
  freefall_duration: number;
  canopy_duration: number;
  landing_duration: number;
  total_duration: number;
  music_start_offset: number;
  clip_count: number;
  freefall_clip_count: number;
  drop_lands_at: number;
  intercut_slices?: { source: CameraSource; path: string; trim_in: number; trim_out: number }[];
}

export interface MusicSync {
  music_start_offset: number;
  fade_out_at: number;
  drop_lands_at: number;
  total_duration: number;
}

export interface EditTotals {
  interview: number;
  skydive: number;
  landing: number;
  background: number;
  canopy: number;
  total: number;
}

/** The included clips in their order: the cut as it will play. */
export const editOf = (clips: readonly ImportedClip[]): ImportedClip[] =>
  clips.filter((clip) => clip.included !== false).sort((a, b) => (a.order ?? 0) - (b.order ?? 0));

/** A clip's seconds in the cut; an intercut jump clip counts its camera's share of the intercut. */
export function editLength(clip: ImportedClip, intercut: IntercutChoice | null): number {
  if (intercut && clip.path === intercut.hcPath) return intercut.derived.handcam_secs;
  if (intercut && clip.path === intercut.ocPath) return intercut.derived.outside_secs;
  return (clip.trim_out ?? 0) - (clip.trim_in ?? 0);
}

const TOTAL_GROUPS: Partial<Record<string, keyof Omit<EditTotals, "total">>> = {
  interview: "interview", skydive: "skydive", landing: "landing", landing_interview: "landing",
  background: "background", canopy: "canopy",
};

export function editTotals(edit: readonly ImportedClip[], intercut: IntercutChoice | null): EditTotals {
  const totals: EditTotals = { interview: 0, skydive: 0, landing: 0, background: 0, canopy: 0, total: 0 };
  for (const clip of edit) {
    const group = TOTAL_GROUPS[clip.video_type ?? ""];
    if (!group) continue;
    const length = editLength(clip, intercut);
    totals[group] += length;
    totals.total += length;
  }
  return totals;
}

/** Seconds from the start of the cut to the exit of the first jump. */
export function exitMomentInEdit(edit: readonly ImportedClip[], anchor: SkydivePlan, intercut: IntercutChoice | null): number {
  let position = 0;
  for (const clip of edit) {
    if (intercut && (clip.path === intercut.hcPath || clip.path === intercut.ocPath)) return position + intercut.derived.pre_exit_secs;
    if (clip.path === anchor.primary.path) return position + anchor.preExitDuration;
    position += editLength(clip, intercut);
  }
  return position;
}

const FADE_LEAD_SECS = 3;
const isTalk = (clip: ImportedClip) => clip.video_type === "interview" || clip.video_type === "landing_interview";

/** The talk that ends the cut, run together; or the last clip alone. */
export function closingBlock(edit: readonly ImportedClip[], intercut: IntercutChoice | null): number {
  const last = edit[edit.length - 1];
  if (!last) return 0;
  if (!isTalk(last)) return editLength(last, intercut);
  let block = 0;
  for (let i = edit.length - 1; i >= 0 && isTalk(edit[i]); i -= 1) block += editLength(edit[i], intercut);
  return block;
}

export function musicSync(
  edit: readonly ImportedClip[], totals: EditTotals, dropTime: number, dropLandsAt: number, intercut: IntercutChoice | null,
): MusicSync {
  const fadeOutAt = edit.length === 1
    ? Math.max(0, totals.total - FADE_LEAD_SECS)
    : Math.max(0, totals.total - closingBlock(edit, intercut) - FADE_LEAD_SECS);
  return { music_start_offset: dropTime - dropLandsAt, fade_out_at: fadeOutAt, drop_lands_at: dropLandsAt, total_duration: totals.total };
}

export function autoEditSummary(
  edit: readonly ImportedClip[], totals: EditTotals, sync: MusicSync, plans: readonly SkydivePlan[], intercut: IntercutChoice | null,
): AutoEditSummary {
  const canopyBudget = intercut ? intercut.derived.canopy_secs : plans.reduce((sum, plan) => sum + plan.canopyBudget, 0);
  return {
    interview_duration: totals.interview,
    pre_exit_duration: intercut ? intercut.derived.pre_exit_secs : plans[0].preExitDuration,
    freefall_duration: totals.skydive,
    canopy_duration: canopyBudget + totals.canopy,
    landing_duration: totals.landing,
    total_duration: totals.total,
    music_start_offset: sync.music_start_offset,
    clip_count: edit.length,
    freefall_clip_count: edit.filter((clip) => clip.video_type === "skydive").length,
    drop_lands_at: sync.drop_lands_at,
    ...(intercut ? {
      intercut_slices: intercut.derived.slices.map((slice) => ({
        source: slice.source, path: slice.source === "handcam" ? intercut.hcPath : intercut.ocPath,
        trim_in: slice.trim_in, trim_out: slice.trim_out,
      })),
    } : {}),
  };
}
