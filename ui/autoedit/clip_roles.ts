// Which clip of a pool is the opening interview, the landing, the closing
// interview and the jump, read from the clip types and their order.
import { clipName, isIncluded } from "../core/clip_helpers";
import type { FilmingMode, ImportedClip } from "../workflow/imported_clip";
import type { AutoEditLog } from "./auto_edit_log";
import type { CameraPools, PoolKey } from "./camera_pools";

export interface ClipRoles {
  interview: ImportedClip | null;
  landing: ImportedClip | null;
  finalInterview: ImportedClip | null;
  skydiveClips: ImportedClip[];
}

const orderOf = (clip: ImportedClip) => clip.order ?? 0;
export const byOrder = (clips: readonly ImportedClip[]): ImportedClip[] =>
  [...clips].sort((a, b) => orderOf(a) - orderOf(b));
const isScenery = (clip: ImportedClip) => clip.video_type === "background" || clip.video_type === "canopy";

function rolesAroundTypedJump(kept: ImportedClip[]): ClipRoles {
  const skydiveClips = kept.filter((clip) => clip.video_type === "skydive");
  const first = kept.indexOf(skydiveClips[0]);
  const last = kept.indexOf(skydiveClips[skydiveClips.length - 1]);
  const before = kept.slice(0, first).filter((clip) => !isScenery(clip));
  const after = kept.slice(last + 1).filter((clip) => !isScenery(clip));

  const interview = before.find((clip) => clip.video_type === "interview") ?? before[0] ?? null;
  let landing = after.find((clip) => clip.video_type === "landing") ?? null;
  const rest = after.filter((clip) => clip !== landing);
  let finalInterview = rest.filter((clip) => clip.video_type === "interview").pop() ?? null;
  if (!landing && rest.length >= 2) {
    const secondToLast = rest[rest.length - 2];
    if (secondToLast.video_type !== "interview") landing = secondToLast;
    finalInterview ??= rest[rest.length - 1];
  } else if (!finalInterview && rest.length > 0) {
    finalInterview = rest[rest.length - 1];
  }
  return { interview, landing, finalInterview, skydiveClips };
}

/** Without a typed jump, the clips that are neither interview nor landing are the jump candidates. */
function rolesWithoutTypedJump(kept: ImportedClip[]): ClipRoles {
  const usable = kept.filter((clip) => !isScenery(clip) && !clip.needs_review);
  const n = usable.length;
  const interview = n >= 2 ? usable[0] : null;
  let landing: ImportedClip | null = null;
  let finalInterview: ImportedClip | null = null;
  if (n >= 4) {
    finalInterview = usable[n - 1];
    landing = usable[n - 2];
  } else if (n === 3) {
    landing = usable[2];
  } else if (n === 2 && !((usable[1].duration ?? 0) > 60)) {
    landing = usable[1];
  }
  const taken = new Set([interview, landing, finalInterview]);
  return { interview, landing, finalInterview, skydiveClips: usable.filter((clip) => !taken.has(clip)) };
}

export function assignClipRoles(clips: readonly ImportedClip[]): ClipRoles {
  const kept = byOrder(clips.filter(isIncluded));
  return kept.some((clip) => clip.video_type === "skydive") ? rolesAroundTypedJump(kept) : rolesWithoutTypedJump(kept);
}

const PER_POOL_ROLES = [
  ["interview", "interview"], ["landing", "landing"], ["finalInterview", "closing interview"],
] as const;

/**
 * The roles of each pool, worked out once per run. In a two-camera edit the
 * "all" pool takes each single role from a camera's card (outside first), so
 * one card's interview is not mixed with the other card's landing.
 */
export function poolRoles(pools: CameraPools, mode: FilmingMode, log: AutoEditLog): (key: PoolKey) => ClipRoles {
  const cache = new Map<PoolKey, ClipRoles>();
  const rolesOf = (key: PoolKey): ClipRoles => {
    const known = cache.get(key);
    if (known) return known;
    const roles = key === "all" ? allPoolRoles() : assignClipRoles(pools[key]);
    cache.set(key, roles);
    return roles;
  };
  const allPoolRoles = (): ClipRoles => {
    const everyone = assignClipRoles(pools.all);
    const cameras = (["outside", "handcam"] as const).filter((key) => pools[key].length > 0);
    if (mode !== "combi" || cameras.length === 0) return everyone;
    const resolved = { ...everyone };
    for (const [role, words] of PER_POOL_ROLES) {
      const camera = cameras.find((key) => rolesOf(key)[role] !== null);
      const clip = camera ? rolesOf(camera)[role] : everyone[role];
      if (camera && clip !== everyone[role]) {
        log.console(`combi: 'any'-pool ${words} resolved per-pool from the ${camera} card (${clipName(clip!)})`);
      }
      resolved[role] = clip;
    }
    return resolved;
  };
  return rolesOf;
}
