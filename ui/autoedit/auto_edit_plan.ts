// One automatic edit from plain data: the clips, the filming mode, the
// template and the track in; the re-cut clips, the summary, the music
// alignment and the lines to write out. Nothing here touches the store.
import type { MusicTrack } from "../core/backend_records";
import type { FilmingMode, ImportedClip } from "../workflow/imported_clip";
import { AutoEditLog, secs } from "./auto_edit_log";
import { backgroundSides } from "./background_sides";
import { isIntroOrOutroClip } from "./branding_clip";
import { cameraPools } from "./camera_pools";
import { placeCanopyClips } from "./canopy_placement";
import { clipName } from "../core/clip_helpers";
import { poolRoles } from "./clip_roles";
import { backgroundLength, editBudget, roleTrims, sceneryTrims } from "./edit_budget";
import { orderAndRetype } from "./edit_order";
import { templateDirectiveWarnings, type EditTemplate } from "./edit_templates";
import {
  autoEditSummary, editLength, editOf, editTotals, exitMomentInEdit, musicSync, type AutoEditSummary, type MusicSync,
} from "./music_alignment";
import { pickRoleClips, roleSegments } from "./role_clips";
import { chooseIntercut, planSkydiveSegments } from "./skydive_plans";

export interface AutoEditInput {
  /** Every clip of the import; the scope is taken from it. */
  clips: readonly ImportedClip[];
  customerId?: string;
  mode: FilmingMode;
  template: EditTemplate;
  track: Pick<MusicTrack, "name" | "drop_time" | "buildup_start">;
  /** The dropzone's background clip length, as set (read leniently). */
  backgroundClipSeconds: unknown;
}

export type AutoEditOutcome =
  | { done: false; log: AutoEditLog }
  | { done: true; clips: ImportedClip[]; summary: AutoEditSummary; musicSync: MusicSync; log: AutoEditLog };

export function inAutoEditScope(clip: ImportedClip, customerId?: string): boolean {
  return !customerId || clip.customer?.id === customerId;
}

export function planAutoEdit(input: AutoEditInput): AutoEditOutcome {
  const { mode, template, track, customerId } = input;
  const log = new AutoEditLog();
  const scope = input.clips.filter((clip) => inAutoEditScope(clip, customerId));
  const candidates = scope.filter((clip) => !isIntroOrOutroClip(clip) && clip.included !== false);

  log.log(`autoEdit: mode=${mode} template=${template.id} intercut=${template.intercut ? "true" : "false"}`);
  const warnings = templateDirectiveWarnings(template);
  if (warnings.length > 0) log.console(`Template "${template.id}" directives degraded: ${warnings.join("; ")}`);

  const segments = roleSegments(template);
  const pools = cameraPools(candidates, mode);
  const rolesOf = poolRoles(pools, mode, log);
  const { plans, used } = planSkydiveSegments({ template, mode, pools, rolesOf, log }, track);
  if (plans.length === 0) {
    log.console("No skydive clips found; waiting for operator clip selection");
    return { done: false, log };
  }
  const anchor = plans[0];
  const intercut = chooseIntercut(template, plans, log);
  const roles = pickRoleClips({ template, segments, mode, pools, rolesOf, plans, used, log });

  const budget = editBudget(segments, roles, plans);
  const trims = roleTrims({ mode, segments, roles, plans, budget, log });
  sceneryTrims(candidates, trims, backgroundLength(template, mode, input.backgroundClipSeconds));
  const sides = backgroundSides(candidates, plans, anchor, mode, log);
  const canopy = placeCanopyClips({ template, mode, pools, roles, plans, sides, trims, log });
  const recut = orderAndRetype({
    template, mode, pools, candidates, roles, plans: canopy.plans, sides: canopy.sides, canopy: canopy.placed, used, trims, log,
  });

  const edit = editOf(recut);
  const totals = editTotals(edit, intercut);
  const dropLandsAt = exitMomentInEdit(edit, anchor, intercut);
  const firstDetected = edit.find((clip) => clip.video_type === "skydive" && clip.exit_time !== undefined);
  if (firstDetected && firstDetected.path !== anchor.primary.path) {
    log.console("music anchor (first skydive segment) has no detected exit but a later jump does — restored sessions will display drop alignment from the detected jump", "warn");
  }
  const sync = musicSync(edit, totals, track.drop_time, dropLandsAt, intercut);
  const summary = autoEditSummary(edit, totals, sync, plans, intercut);

  log.both(`Track: ${track.name}, drop_time=${secs(track.drop_time)}s, buildup_start=${secs(track.buildup_start)}s`);
  log.both(`exitMomentInEdit=${secs(dropLandsAt)}s, musicStartOffset=${secs(sync.music_start_offset)}s`);
  log.both(`interviewBudget=${secs(budget.interviewBudget)}s, preExitDuration=${secs(anchor.preExitDuration)}s`);
  log.both(`exitTime=${secs(anchor.exitTime)}s, deployTime=${secs(anchor.deployTime)}s in primary clip ` +
    `(${plans.length} skydive segment${plans.length === 1 ? "" : "s"})`);
  log.both(`Included clips: ${edit.map((clip) => `${clipName(clip)}(${clip.video_type},${secs(editLength(clip, intercut))}s)`).join(", ")}`);
  log.both(`Total: ${secs(totals.total)}s, ${edit.length} clip${edit.length === 1 ? "" : "s"} (mode=${mode}, template=${template.id})`);

  const byPath = new Map(recut.map((clip) => [clip.path, clip]));
  const clips = input.clips.map((clip) => {
    if (byPath.has(clip.path)) return byPath.get(clip.path)!;
    if (inAutoEditScope(clip, customerId) && isIntroOrOutroClip(clip)) return { ...clip, included: false };
    return clip;
  });
  return { done: true, clips, summary, musicSync: sync, log };
}
