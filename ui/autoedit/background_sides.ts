// Whether each background clip was filmed before the jump or after it: by
// the shooting time when the cameras' clocks can be trusted, else by each
// card's own import order around that card's jump.
import type { FilmingMode, ImportedClip } from "../workflow/imported_clip";
import type { AutoEditLog } from "./auto_edit_log";
import { effectiveSource } from "./camera_pools";
import { clipName } from "../core/clip_helpers";
import type { SkydivePlan } from "./skydive_plans";

export interface BackgroundSides {
  /** Background and canopy clips as the run found them. */
  pool: ImportedClip[];
  before: ImportedClip[];
  after: ImportedClip[];
}

export const CLOCK_TOLERANCE_MS = 6 * 60 * 60 * 1000;

const orderOf = (clip: ImportedClip) => clip.order ?? 0;
const shotAt = (clip: ImportedClip) => (clip.created_at ? Date.parse(clip.created_at) : NaN);

export function batchKey(clip: ImportedClip, mode: FilmingMode): string {
  return clip.import_batch || `source:${effectiveSource(clip, mode) ?? "none"}`;
}

/** True when two cards' shooting times lie so far apart that one camera's clock must be wrong. */
export function clocksDisagree(candidates: readonly ImportedClip[], mode: FilmingMode): boolean {
  const ranges = new Map<string, [number, number]>();
  for (const clip of candidates) {
    const time = shotAt(clip);
    if (!Number.isFinite(time)) continue;
    const key = batchKey(clip, mode);
    const [low, high] = ranges.get(key) ?? [time, time];
    ranges.set(key, [Math.min(low, time), Math.max(high, time)]);
  }
  const list = [...ranges.values()];
  return list.some(([lowA, highA], i) => list.slice(i + 1).some(([lowB, highB]) =>
    Math.max(lowA, lowB) - Math.min(highA, highB) > CLOCK_TOLERANCE_MS));
}

const split = (pool: ImportedClip[], ordered: ImportedClip[], goesBefore: (clip: ImportedClip) => boolean): BackgroundSides =>
  ({ pool, before: ordered.filter(goesBefore), after: ordered.filter((clip) => !goesBefore(clip)) });

export function backgroundSides(
  candidates: readonly ImportedClip[], plans: readonly SkydivePlan[], anchor: SkydivePlan, mode: FilmingMode, log: AutoEditLog,
): BackgroundSides {
  const pool = candidates.filter((clip) => clip.video_type === "background" || clip.video_type === "canopy");
  const keys = new Set(candidates.map((clip) => batchKey(clip, mode)));
  const primary = anchor.primary;
  if (keys.size <= 1) {
    const anchorAt = candidates.indexOf(primary);
    return split(pool, pool, (clip) => candidates.indexOf(clip) < anchorAt);
  }

  const unreadable = [...pool, primary].filter((clip) => !Number.isFinite(shotAt(clip)));
  const disagree = unreadable.length === 0 && clocksDisagree(candidates, mode);
  if (unreadable.length === 0 && !disagree) {
    const earlier = (a: ImportedClip, b: ImportedClip) => shotAt(a) - shotAt(b) || orderOf(a) - orderOf(b);
    const ordered = [...pool].sort(earlier);
    return split(pool, ordered, (clip) => earlier(clip, primary) < 0);
  }

  if (disagree) {
    log.console("cross-batch camera clocks disagree beyond tolerance — background clips partitioned by per-batch import order, not shooting time");
  } else {
    log.console(`created_at missing on ${unreadable.map(clipName).join(", ")} — background clips partitioned by per-batch import order, not shooting time`, "warn");
  }
  const jumpOrderOfBatch = new Map<string, number>();
  for (const plan of plans) {
    const key = batchKey(plan.primary, mode);
    jumpOrderOfBatch.set(key, Math.min(jumpOrderOfBatch.get(key) ?? Infinity, orderOf(plan.primary)));
  }
  const ordered = [...pool].sort((a, b) => orderOf(a) - orderOf(b));
  return split(pool, ordered, (clip) => orderOf(clip) < (jumpOrderOfBatch.get(batchKey(clip, mode)) ?? orderOf(primary)));
}
