// The clips of the single roles around the jump: opening interview,
// landing, closing interview, the clip that ends the video with landing and
// talk, and the short interviews that lead into the closing one.
import type { CameraSource, FilmingMode, ImportedClip } from "../workflow/imported_clip";
import type { AutoEditLog } from "./auto_edit_log";
import { choosePool, effectiveSource, namesCamera, otherCamera, type CameraPools, type PoolKey } from "./camera_pools";
import { clipName } from "../core/clip_helpers";
import { byOrder, type ClipRoles } from "./clip_roles";
import type { EditTemplate, TemplateSegment } from "./edit_templates";
import type { SkydivePlan } from "./skydive_plans";

export interface TemplateRoleSegments {
  interview?: TemplateSegment;
  landing?: TemplateSegment;
  interviewEnd?: TemplateSegment;
  landingInterview?: TemplateSegment;
}

export interface RoleClips {
  opening: ImportedClip | null;
  landing: ImportedClip | null;
  closing: ImportedClip | null;
  landingInterview: ImportedClip | null;
  trailing: ImportedClip[];
  /** Two-camera role clips the template has no place for. */
  setAside: ImportedClip[];
}

export interface RoleContext {
  template: EditTemplate;
  segments: TemplateRoleSegments;
  mode: FilmingMode;
  pools: CameraPools;
  rolesOf: (key: PoolKey) => ClipRoles;
  plans: readonly SkydivePlan[];
  used: ReadonlySet<string>;
  log: AutoEditLog;
}

type SingleRole = "interview" | "landing" | "finalInterview";

export function roleSegments(template: EditTemplate): TemplateRoleSegments {
  const first = (slot: string) => template.segments.find((segment) => segment.slot === slot);
  return {
    interview: first("interview"), landing: first("landing"),
    interviewEnd: first("interview_end"), landingInterview: first("landing_interview"),
  };
}

const orderOf = (clip: ImportedClip) => clip.order ?? 0;

function pickRole(context: RoleContext, segment: TemplateSegment | undefined, purpose: string, role: SingleRole) {
  const { pools, rolesOf, mode, used, log } = context;
  const pool = segment ? choosePool(pools, segment.source, purpose, mode, log) : { key: "all" as const, ownCamera: false };
  let clip = rolesOf(pool.key)[role];
  if (!clip && pool.ownCamera && namesCamera(segment?.source)) {
    const other = otherCamera(segment!.source as CameraSource);
    if (pools[other].length > 0) {
      clip = rolesOf(other)[role];
      log.console(`${mode}: no ${purpose} in the ${segment!.source} pool — using ${other}`);
    }
  }
  return clip && !used.has(clip.path) ? clip : null;
}

function separateClosing(context: RoleContext, roles: RoleClips): void {
  const { pools, rolesOf, mode, used, log } = context;
  const { opening, landing, closing } = roles;
  if (!closing || (closing !== landing && closing !== opening)) return;
  const sameAs = closing === landing ? "landing" : "opening interview";
  const keys: PoolKey[] = [
    ...(["outside", "handcam"] as const).filter((key) => pools[key].length > 0), "all",
  ];
  const replacement = keys.map((key) => rolesOf(key).finalInterview)
    .find((clip) => clip && clip !== opening && clip !== landing && !used.has(clip.path)) ?? null;
  roles.closing = replacement;
  log.console(`${mode}: closing interview resolved to the same clip as the ${sameAs} — ` +
    (replacement ? `using ${clipName(replacement)} instead` : "no separate closing interview, slot dropped"));
}

const LONG_LANDING_SECS = 35;

/** A long handcam landing with nobody else to close the video is the closing clip itself. */
function longLandingCloses(context: RoleContext, roles: RoleClips): void {
  const { mode, segments, log } = context;
  const { landing } = roles;
  if (mode !== "handcam" || !segments.landing || !segments.interviewEnd || !landing || roles.closing) return;
  if (landing.video_type !== "landing" || !((landing.duration ?? 0) > LONG_LANDING_SECS)) return;
  roles.closing = landing;
  roles.landing = null;
  log.console(`${mode}: landing clip ${clipName(landing)} runs ${Math.round(landing.duration!)}s with no separate closing ` +
    "interview — treating it as landing+interview: plays in full as the closing clip");
}

function pickLandingInterview(context: RoleContext, roles: RoleClips): ImportedClip | null {
  const { segments, pools, rolesOf, mode, used, plans, log } = context;
  const segment = segments.landingInterview;
  if (!segment) return null;
  const qualifies = (clip: ImportedClip | null): clip is ImportedClip =>
    clip !== null && !(segments.interview && clip === roles.opening) && !(segments.landing && clip === roles.landing) &&
    !(segments.interviewEnd && clip === roles.closing) && !used.has(clip.path) && !clip.needs_review;
  const pool = choosePool(pools, segment.source, "landing+interview", mode, log);
  const inPool = new Set(pool.clips);
  const jumpOrders = [...plans.map((plan) => plan.primary), ...pool.clips.filter((clip) => used.has(clip.path))]
    .filter((clip) => inPool.has(clip)).map(orderOf);
  const lastJumpOrder = Math.max(-1, ...jumpOrders);
  const fallback = byOrder(pool.clips).filter((clip) => orderOf(clip) > lastJumpOrder &&
    clip.video_type !== "background" && clip.video_type !== "canopy").pop() ?? null;
  const own = rolesOf(pool.key);
  const found = [own.landing, own.finalInterview, fallback].find(qualifies);
  if (found) return found;
  if (pool.ownCamera) {
    const other = otherCamera(segment.source as CameraSource);
    if (pools[other].length > 0) {
      const theirs = [rolesOf(other).landing, rolesOf(other).finalInterview].find(qualifies);
      if (theirs) {
        log.console(`${mode}: no landing+interview footage in the ${segment.source} pool — using ${other} (${clipName(theirs)})`);
        return theirs;
      }
    }
  }
  log.console(`${mode}: landing_interview segment found no post-jump clip — the edit ends on the prior segment`);
  return null;
}

/** Short interviews after the jump and landing of the closing clip's camera, in order, that lead into it. */
function trailingInterviews(context: RoleContext, roles: RoleClips): ImportedClip[] {
  const { segments, pools, plans, used, mode } = context;
  const { closing } = roles;
  if (!segments.interviewEnd || !closing) return [];
  const camera = effectiveSource(closing, mode);
  const sameCamera = (clip: ImportedClip) => {
    const source = effectiveSource(clip, mode);
    return camera === null || source === null || source === camera;
  };
  const ofCamera = (clip: ImportedClip) => effectiveSource(clip, mode) === camera;
  const lowerBound = Math.max(-1,
    ...plans.filter((plan) => ofCamera(plan.primary))
      .flatMap((plan) => [...plan.preClips, plan.primary, ...plan.postClips]).map(orderOf),
    ...(roles.landing && ofCamera(roles.landing) ? [orderOf(roles.landing)] : []));
  const upperBound = closing.order ?? Infinity;
  const taken = new Set([closing, roles.opening, roles.landing, roles.landingInterview]);
  return byOrder(pools.all.filter((clip) => clip.video_type === "interview" && !taken.has(clip) &&
    !used.has(clip.path) && !clip.needs_review && sameCamera(clip) &&
    orderOf(clip) > lowerBound && orderOf(clip) < upperBound));
}

const ROLE_WORDS: readonly [SingleRole, string][] =
  [["interview", "interview"], ["landing", "landing"], ["finalInterview", "closing interview"]];

function setAsideCameraRoles(context: RoleContext, roles: RoleClips): ImportedClip[] {
  const { mode, pools, rolesOf, used, log } = context;
  if (mode !== "combi") return [];
  const placed = new Set([roles.opening, roles.landing, roles.closing, roles.landingInterview, ...roles.trailing]);
  const setAside: ImportedClip[] = [];
  for (const key of ["handcam", "outside"] as const) {
    if (pools[key].length === 0) continue;
    for (const [role, words] of ROLE_WORDS) {
      const clip = rolesOf(key)[role];
      if (!clip || placed.has(clip) || used.has(clip.path) || setAside.includes(clip)) continue;
      setAside.push(clip);
      log.console(`combi: ${key} ${words} not used by the template — excluded at full length`);
    }
  }
  return setAside;
}

export function pickRoleClips(context: RoleContext): RoleClips {
  const { segments } = context;
  const roles: RoleClips = {
    opening: pickRole(context, segments.interview, "interview", "interview"),
    landing: pickRole(context, segments.landing, "landing", "landing"),
    closing: pickRole(context, segments.interviewEnd, "closing interview", "finalInterview"),
    landingInterview: null, trailing: [], setAside: [],
  };
  separateClosing(context, roles);
  longLandingCloses(context, roles);
  roles.landingInterview = pickLandingInterview(context, roles);
  roles.trailing = trailingInterviews(context, roles);
  roles.setAside = setAsideCameraRoles(context, roles);
  return roles;
}
