// The jump of each skydive segment: which clip carries the exit, how much
// lead-in and canopy it keeps, and, for two cameras, whether their
// freefall is intercut.
import type { MusicTrack } from "../core/backend_records";
import type { FilmingMode, ImportedClip } from "../workflow/imported_clip";
import type { AutoEditLog } from "./auto_edit_log";
import { choosePool, effectiveSource, namesCamera, type CameraPools, type PoolKey } from "./camera_pools";
import type { ClipRoles } from "./clip_roles";
import { planCombiIntercut, type IntercutResult } from "./combi_intercut";
import type { EditTemplate, TemplateSegment } from "./edit_templates";

export interface SkydivePlan {
  segmentIndex: number;
  source: TemplateSegment["source"];
  preClips: ImportedClip[];
  primary: ImportedClip;
  postClips: ImportedClip[];
  exitTime: number;
  deployTime: number;
  preExitDuration: number;
  canopyBudget: number;
  trimIn: number;
  trimOut: number;
}

export interface IntercutChoice {
  derived: IntercutResult;
  hcPath: string;
  ocPath: string;
}

export const DEFAULT_JUMP_SECS = 60;
const DEFAULT_CANOPY_SECS = 12;
const MAX_LEAD_IN_SECS = 8;
const EXIT_SHARE = 0.15;
const OPENING_SHARE = 0.6;
// A trim end that detection put 3 s after the opening is the operator-facing default; keep it.
const DETECTED_TRIM_OUT_PAST_OPENING = 3;

export type TrackTimes = Pick<MusicTrack, "drop_time" | "buildup_start">;

interface SkydiveContext {
  template: EditTemplate;
  mode: FilmingMode;
  pools: CameraPools;
  rolesOf: (key: PoolKey) => ClipRoles;
  log: AutoEditLog;
}

/** A time that is no finite number counts as none; a lead-in is never negative. */
const leadIn = (buildUp: number, exitTime: number) => {
  const seconds = Math.min(buildUp, exitTime, MAX_LEAD_IN_SECS);
  return Number.isFinite(seconds) ? Math.max(0, seconds) : 0;
};

function keepsDetectedTrimOut(primary: ImportedClip, duration: number): boolean {
  const { trim_out: trimOut, detected_deploy_time: detected } = primary;
  return trimOut !== undefined && trimOut < duration && detected !== undefined &&
    Math.abs(trimOut - (detected + DETECTED_TRIM_OUT_PAST_OPENING)) <= 1e-6;
}

export function planSkydiveSegments(context: SkydiveContext, track: TrackTimes): { plans: SkydivePlan[]; used: Set<string> } {
  const { template, mode, pools, rolesOf, log } = context;
  const buildUp = track.drop_time - track.buildup_start;
  const skydiveSources = template.segments.filter((s) => s.slot === "skydive").map((s) => s.source);
  const dualSource = skydiveSources.includes("handcam") && skydiveSources.includes("outside");
  const plans: SkydivePlan[] = [];
  const used = new Set<string>();

  template.segments.forEach((segment, index) => {
    if (segment.slot !== "skydive") return;
    const number = index + 1;
    const pool = choosePool(pools, segment.source, "skydive", mode, log);
    let clips = rolesOf(pool.key).skydiveClips.filter((clip) => !used.has(clip.path));

    if (namesCamera(segment.source) && !pool.ownCamera) {
      const laterSources = [...new Set(template.segments.slice(index + 1)
        .filter((later) => later.slot === "skydive" && namesCamera(later.source) && pools[later.source!].length > 0)
        .map((later) => later.source!))];
      const kept = clips.filter((clip) => {
        const source = effectiveSource(clip, mode);
        return source === null || !laterSources.includes(source);
      });
      if (kept.length < clips.length) {
        log.console(`${mode}: skydive segment ${number} (${segment.source} pool empty) leaves the ${laterSources.join("/")} jump to its own segment`);
      }
      clips = kept;
    }
    if (clips.length === 0) {
      log.console(`${mode}: skydive segment ${number} (${segment.source ?? "any"}) skipped — no positive-evidence jump available in its pool`);
      return;
    }

    const primaryIndex = Math.max(0, clips.findIndex((clip) => clip.exit_time !== undefined));
    const primary = clips[primaryIndex];
    const duration = primary.duration ?? DEFAULT_JUMP_SECS;
    const exitTime = primary.exit_time ?? EXIT_SHARE * duration;
    const deployTime = primary.deploy_time ?? OPENING_SHARE * duration;
    const leadsIn = dualSource ? segment.source === "outside" : plans.length === 0;
    const preExitDuration = leadsIn ? leadIn(buildUp, exitTime) : 0;
    // An opening past the clip's end leaves no canopy to show, not a negative amount.
    const canopyBudget = Math.max(0, Math.min(segment.post_opening_extra ?? DEFAULT_CANOPY_SECS, duration - deployTime));
    const trimIn = Math.max(0, exitTime - preExitDuration);
    // An opening marked before the exit must not give the jump a negative length.
    const trimOut = Math.max(trimIn, keepsDetectedTrimOut(primary, duration)
      ? primary.trim_out!
      : Math.min(duration, deployTime + canopyBudget));
    plans.push({
      segmentIndex: index, source: segment.source,
      preClips: clips.slice(0, primaryIndex), primary, postClips: clips.slice(primaryIndex + 1),
      exitTime, deployTime, preExitDuration, canopyBudget,
      trimIn, trimOut,
    });
    for (const clip of clips) used.add(clip.path);
  });
  return { plans, used };
}

const wholeSecs = (value: number) => Math.round(value);

export function chooseIntercut(template: EditTemplate, plans: readonly SkydivePlan[], log: AutoEditLog): IntercutChoice | null {
  if (!template.intercut) return null;
  const handcam = plans.find((plan) => plan.source === "handcam");
  const outside = plans.find((plan) => plan.source === "outside");
  let choice: IntercutChoice | null = null;
  const derivable = (plan: SkydivePlan) => plan.primary.exit_time !== undefined && plan.primary.duration !== undefined;
  if (handcam && outside && handcam.primary.path !== outside.primary.path && derivable(handcam) && derivable(outside)) {
    const camera = (plan: SkydivePlan) => ({ exit: plan.exitTime, opening: plan.deployTime, duration: plan.primary.duration! });
    const derived = planCombiIntercut(camera(handcam), camera(outside));
    if (derived) {
      choice = { derived, hcPath: handcam.primary.path, ocPath: outside.primary.path };
      const line = `combi intercut: ${derived.slices.length} cuts across both cameras — ${wholeSecs(derived.total_secs)}s jump block ` +
        `(${wholeSecs(derived.handcam_secs)}s handicam / ${wholeSecs(derived.outside_secs)}s outside)`;
      log.console(line);
      log.log(line);
    } else {
      log.console("combi intercut not derivable (short freefall or footage) — sequential dual-jump fallback");
      log.log("combi intercut: not derivable (short freefall or footage) — sequential fallback", "warn");
    }
  }
  if (!choice) log.log("combi intercut: no dual-pool plans (handcam/outside jump missing or shared) — sequential fallback", "warn");
  return choice;
}
