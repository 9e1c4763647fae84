// The music alignment of a cut kept as it is (trimmed by hand, or kept on a
// track change): the drop lands on the jump's exit as the kept trims place
// it, and the summary's lengths are the kept edit's own. An intercut jump
// keeps the slices the automatic edit chose for it.
import type { AppState } from "../core/app_store";
import type { MusicTrack } from "../core/backend_records";
import type { ImportedClip } from "../workflow/imported_clip";
import { inAutoEditScope } from "./auto_edit_plan";
import { isIntroOrOutroClip } from "./branding_clip";
import type { IntercutResult } from "./combi_intercut";
import {
  autoEditSummary, editLength, editOf, editTotals, exitMomentInEdit, musicSync, type AutoEditSummary, type MusicSync,
} from "./music_alignment";
import type { IntercutChoice, SkydivePlan } from "./skydive_plans";

export interface KeptCut {
  summary: AutoEditSummary;
  musicSync: MusicSync;
}

type Slices = NonNullable<AutoEditSummary["intercut_slices"]>;

const sliceSecs = (slices: Slices, source: string) =>
  slices.filter((slice) => slice.source === source).reduce((sum, slice) => sum + (slice.trim_out - slice.trim_in), 0);

/** The intercut the earlier cut chose, when both of its clips are still in the edit. */
function keptIntercut(previous: Partial<AutoEditSummary> | null, edit: readonly ImportedClip[]): IntercutChoice | null {
  const slices = previous?.intercut_slices;
  if (!slices || slices.length === 0) return null;
  const hcPath = slices.find((slice) => slice.source === "handcam")?.path;
  const ocPath = slices.find((slice) => slice.source === "outside")?.path;
  if (!hcPath || !ocPath || !edit.some((clip) => clip.path === hcPath) || !edit.some((clip) => clip.path === ocPath)) return null;
  const derived = {
    slices: slices.map(({ source, trim_in, trim_out }) => ({ source, trim_in, trim_out })),
    pre_exit_secs: previous?.pre_exit_duration ?? 0,
    handcam_secs: sliceSecs(slices, "handcam"),
    outside_secs: sliceSecs(slices, "outside"),
    canopy_secs: 0,
  } as unknown as IntercutResult;
  return { derived, hcPath, ocPath };
}

/**
 * The kept cut's summary and music sync for `track`; null when the edit
 * holds no jump clip at all.
 */
export function keptCutAlignment(
  clips: readonly ImportedClip[], customerId: string | null | undefined, track: Pick<MusicTrack, "drop_time">,
  previous: unknown,
): KeptCut | null {
  // A clip no cut has trimmed yet plays whole, as the render takes it.
  const edit = editOf(clips.filter((clip) => inAutoEditScope(clip, customerId ?? undefined) && !isIntroOrOutroClip(clip)))
    .map((clip) => ({ ...clip, trim_in: clip.trim_in ?? 0, trim_out: clip.trim_out ?? clip.duration ?? 0 }));
  const earlier = previous !== null && typeof previous === "object" ? (previous as Partial<AutoEditSummary>) : null;
  const intercut = keptIntercut(earlier, edit);
  const isJump = (clip: ImportedClip) => clip.video_type === "skydive";
  const jump = intercut
    ? edit.find((clip) => clip.path === intercut.hcPath || clip.path === intercut.ocPath)
    : edit.find((clip) => isJump(clip) && clip.exit_time !== undefined) ?? edit.find(isJump);
  if (!jump) return null;
  // An exit trimmed away (or never found) lands the drop where the jump clip starts or ends in the edit.
  const exit = jump.exit_time ?? jump.trim_in;
  const preExit = intercut
    ? intercut.derived.pre_exit_secs
    : Math.min(Math.max(0, exit - jump.trim_in), editLength(jump, null));
  const anchor = { primary: jump, preExitDuration: preExit, canopyBudget: 0 } as SkydivePlan;
  const totals = editTotals(edit, intercut);
  const sync = musicSync(edit, totals, track.drop_time, exitMomentInEdit(edit, anchor, intercut), intercut);
  return { summary: autoEditSummary(edit, totals, sync, [anchor], intercut), musicSync: sync };
}

type SummaryKeys = Pick<AppState, "autoEditSummary" | "musicSync" | "autoEditSummaryByCustomer">;

/**
 * The store keys that put the kept cut's summary and music sync in place
 * for the scope; null when it holds no jump to land the drop on.
 */
export function keptCutKeys(
  state: SummaryKeys, clips: readonly ImportedClip[], customerId: string | null | undefined,
  track: Pick<MusicTrack, "drop_time">,
): SummaryKeys | null {
  const previous = state.autoEditSummary ?? (customerId ? state.autoEditSummaryByCustomer[customerId]?.summary : null);
  const kept = keptCutAlignment(clips, customerId, track, previous);
  if (!kept) return null;
  return {
    autoEditSummary: kept.summary,
    musicSync: kept.musicSync,
    autoEditSummaryByCustomer: customerId
      ? { ...state.autoEditSummaryByCustomer, [customerId]: { summary: kept.summary, musicSync: kept.musicSync } }
      : state.autoEditSummaryByCustomer,
  };
}
