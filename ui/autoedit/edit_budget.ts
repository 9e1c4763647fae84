// How long each part of the video may run, and the trims of the clips that
// play a single role: the jump's side clips share what the budget leaves,
// the landing keeps the moments the customer is on camera.
import { clampBackgroundClipSeconds } from "../core/dropzone_settings";
import type { FilmingMode, ImportedClip } from "../workflow/imported_clip";
import { secs, type AutoEditLog } from "./auto_edit_log";
import { faceGuidedTrim, type NoFaceFallback } from "./background_trims";
import { clipName } from "../core/clip_helpers";
import type { EditTemplate } from "./edit_templates";
import type { RoleClips, TemplateRoleSegments } from "./role_clips";
import type { SkydivePlan } from "./skydive_plans";

export interface ClipTrim {
  trim_in: number;
  trim_out: number;
  included: boolean;
}

export type TrimMap = Map<string, ClipTrim>;

export interface EditBudget {
  landingLength: number;
  interviewBudget: number;
  skydiveBudget: number;
  jumpLength: number;
  spare: number;
  sideFootage: number;
}

export const TARGET_TOTAL_SECS = 75;
const LEAST_SKYDIVE_SECS = 20;
const DEFAULT_LANDING_SECS = 10;
const DEFAULT_ROLE_SECS = 60;
const LEAST_SHOWN_SECS = 2;
const FACE_LEAD_SECS = 3;
const FACE_TAIL_SECS = 2;
const LANDING_SLACK_SECS = 8;

const roleLength = (clip: ImportedClip) => clip.duration ?? DEFAULT_ROLE_SECS;
const footage = (clip: ImportedClip) => clip.duration ?? 0;

export function editBudget(segments: TemplateRoleSegments, roles: RoleClips, plans: readonly SkydivePlan[]): EditBudget {
  const landingLength = roles.landing && segments.landing
    ? Math.min(segments.landing.duration ?? DEFAULT_LANDING_SECS, roleLength(roles.landing))
    : 0;
  const opening = roles.opening && segments.interview ? roleLength(roles.opening) : 0;
  const closing = segments.interviewEnd
    ? [...roles.trailing, ...(roles.closing ? [roles.closing] : [])].reduce((sum, clip) => sum + roleLength(clip), 0)
    : 0;
  const interviewBudget = opening + closing;
  const skydiveBudget = Math.max(LEAST_SKYDIVE_SECS, TARGET_TOTAL_SECS - interviewBudget - landingLength);
  const jumpLength = plans.reduce((sum, plan) => sum + plan.trimOut - plan.trimIn, 0);
  const sideFootage = plans.flatMap((plan) => [...plan.preClips, ...plan.postClips]).reduce((sum, c) => sum + footage(c), 0);
  return {
    landingLength, interviewBudget, skydiveBudget, jumpLength,
    spare: Math.max(0, skydiveBudget - jumpLength), sideFootage,
  };
}

interface RoleTrimContext {
  mode: FilmingMode;
  segments: TemplateRoleSegments;
  roles: RoleClips;
  plans: readonly SkydivePlan[];
  budget: EditBudget;
  log: AutoEditLog;
}

const whole = (length: number, included: boolean): ClipTrim => ({ trim_in: 0, trim_out: length, included });

/** The landing's last L seconds, or the window around the customer when the face pass found them. */
function landingTrim(context: RoleTrimContext, landing: ImportedClip): ClipTrim {
  const { segments, budget: { landingLength: L }, mode, log } = context;
  const d = roleLength(landing);
  if (!segments.landing) return whole(d, false);
  const { face_start_time: faceStart, face_end_time: faceEnd } = landing;
  if (faceStart === undefined || faceEnd === undefined || !(faceEnd > faceStart)) {
    return { trim_in: Math.max(0, d - L), trim_out: d, included: true };
  }
  let start = Math.max(0, faceStart - FACE_LEAD_SECS);
  let end = Math.min(d, Math.max(faceEnd + FACE_TAIL_SECS, start + L));
  if (end - start > L + LANDING_SLACK_SECS) {
    const centre = landing.face_best_time ?? (start + end) / 2;
    start = Math.max(0, centre - L / 2);
    end = Math.min(d, start + L);
  }
  log.console(`${mode}: landing window anchored on customer presence ${secs(start)}s–${secs(end)}s (face pass), not the clip tail`);
  return { trim_in: start, trim_out: end, included: true };
}

/** Pre clips keep their last share of the spare time, post clips their first. */
function sideTrim(clip: ImportedClip, budget: EditBudget, keepEnd: boolean): ClipTrim {
  const d = footage(clip);
  if (!(budget.spare > 0 && budget.sideFootage > 0)) return whole(d, false);
  const share = Math.min((d / budget.sideFootage) * budget.spare, d);
  return keepEnd
    ? { trim_in: Math.max(0, d - share), trim_out: d, included: share >= LEAST_SHOWN_SECS }
    : { trim_in: 0, trim_out: Math.min(d, share), included: share >= LEAST_SHOWN_SECS };
}

export function roleTrims(context: RoleTrimContext): TrimMap {
  const { segments, roles, plans, budget, mode, log } = context;
  const trims: TrimMap = new Map();
  const interviewTrim = (clip: ImportedClip, hasSegment: boolean, words: string) => {
    if (hasSegment && clip.needs_review) {
      log.console(`${mode}: ${words} candidate ${clipName(clip)} needs review (probable jump) — excluded at full length`);
    }
    trims.set(clip.path, whole(roleLength(clip), hasSegment && !clip.needs_review));
  };

  if (roles.opening) interviewTrim(roles.opening, !!segments.interview, "opening interview");
  for (const plan of plans) {
    for (const clip of plan.preClips) trims.set(clip.path, sideTrim(clip, budget, true));
    trims.set(plan.primary.path, { trim_in: plan.trimIn, trim_out: plan.trimOut, included: true });
    for (const clip of plan.postClips) trims.set(clip.path, sideTrim(clip, budget, false));
  }
  if (roles.landing) trims.set(roles.landing.path, landingTrim(context, roles.landing));
  for (const clip of roles.trailing) trims.set(clip.path, whole(roleLength(clip), true));
  if (roles.closing) interviewTrim(roles.closing, !!segments.interviewEnd, "closing interview");
  if (roles.landingInterview) trims.set(roles.landingInterview.path, whole(roleLength(roles.landingInterview), true));
  for (const clip of roles.setAside) if (!trims.has(clip.path)) trims.set(clip.path, whole(footage(clip), false));
  return trims;
}

export interface BackgroundLength {
  pad: number;
  leastIncluded: number;
  noFaceFallback: NoFaceFallback;
}

/** The first background segment's length, else the dropzone's; a two-camera or handcam edit falls back to the middle. */
export function backgroundLength(template: EditTemplate, mode: FilmingMode, dropzoneSeconds: unknown): BackgroundLength {
  const segment = template.segments.find((s) => s.slot === "background" && s.duration !== undefined);
  const pad = clampBackgroundClipSeconds(segment ? segment.duration : dropzoneSeconds);
  return { pad, leastIncluded: Math.min(LEAST_SHOWN_SECS, pad), noFaceFallback: mode === "outside" ? "start" : "middle" };
}

/** Every candidate still without a trim: cut around the customer's face, or excluded when it needs review. */
export function sceneryTrims(candidates: readonly ImportedClip[], trims: TrimMap, length: BackgroundLength): void {
  for (const clip of candidates) {
    if (trims.has(clip.path)) continue;
    if (clip.needs_review) {
      trims.set(clip.path, whole(footage(clip), false));
      continue;
    }
    const trim = faceGuidedTrim(footage(clip), { pad: length.pad, noFaceFallback: length.noFaceFallback },
      clip.face_start_time, clip.face_end_time, clip.face_highlight_start);
    trims.set(clip.path, { trim_in: trim.trimIn, trim_out: trim.trimOut, included: trim.selectedDuration >= length.leastIncluded });
  }
}
