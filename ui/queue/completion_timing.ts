// The times and clip choices of the completion stages, as pure functions of
// the item: where the fallback stills are taken, which clips make the 9:16
// reel and where its music starts, which frame the posters show, and the
// poster's duration badge.
import type { MusicTrack } from "../core/backend_records";
import { isIntroClip, isOutroClip, renderSourceClips, type RenderClip, type RenderQueueItem } from "./render_queue_item";

/** The stills command takes at most this many times per call. */
export const MAX_STILLS = 24;

const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);
const threeDecimals = (value: number) => Math.round(value * 1000) / 1000;

/** How long a clip plays: its trimmed range when that is positive, else its length. */
export function clipSpan(clip: Pick<RenderClip, "trim_in" | "trim_out" | "duration">): number {
  const trimmed = clip.trim_out - clip.trim_in;
  if (Number.isFinite(trimmed) && trimmed > 0) return trimmed;
  return finite(clip.duration) && clip.duration > 0 ? clip.duration : 0;
}

function leadingSpan(clips: readonly RenderClip[], isBranding: (clip: RenderClip) => boolean): number {
  let total = 0;
  for (const clip of clips) {
    if (!isBranding(clip)) break;
    total += clipSpan(clip);
  }
  return total;
}

/** The length of the intro clips at the start of the render. */
export const introSeconds = (item: Pick<RenderQueueItem, "clips">) => leadingSpan(item.clips ?? [], isIntroClip);
/** The length of the outro clips at the end of the render. */
export const outroSeconds = (item: Pick<RenderQueueItem, "clips">) =>
  leadingSpan([...(item.clips ?? [])].reverse(), isOutroClip);

/**
 * The still times over the body [start, end] of a render of `duration`
 * seconds: one in the middle of each whole second of the body, or one in its
 * middle when it is shorter than a second. A body with more whole seconds
 * than the stills command takes gets MAX_STILLS times instead, each in the
 * middle of one of MAX_STILLS equal slices, so every long body gets stills.
 */
export function stillTimestamps(duration: number, start: number, end: number): number[] {
  if (!Number.isFinite(duration) || duration <= 0) return [];
  const a = clamp(Number.isFinite(start) ? start : 0, 0, duration);
  const b = Number.isFinite(end) ? clamp(end, a, duration) : duration;
  const span = b - a;
  if (span <= 0.2) return [];
  const perSecond: number[] = [];
  for (let k = 0; k < Math.floor(span); k += 1) {
    const time = a + k + 0.5;
    if (time < b - 0.1) perSecond.push(threeDecimals(time));
  }
  if (perSecond.length === 0) return [threeDecimals(a + span / 2)];
  if (perSecond.length <= MAX_STILLS) return perSecond;
  const slice = span / MAX_STILLS;
  return Array.from({ length: MAX_STILLS }, (_, k) => threeDecimals(a + (k + 0.5) * slice));
}

/** The frame of the final render the posters show when no exit frame is known. */
export function fallbackFrameTime(duration: number, intro: number, outro: number): number {
  if (!Number.isFinite(duration) || duration <= 0.2) return 0;
  const a = clamp(Number.isFinite(intro) ? intro : 0, 0, duration);
  const b = Math.max(a, duration - Math.max(0, Number.isFinite(outro) ? outro : 0));
  const span = b - a;
  if (span <= 0.2) return duration / 2;
  return Math.min(a + Math.max(1, 0.35 * span), b - 0.1);
}

/** The source clip and time of the poster frame: a second after the first jump's exit. */
export function pickDeliveryFrame(item: Pick<RenderQueueItem, "source_clips" | "clips">): { path: string; time: number } | null {
  const clip = renderSourceClips(item).find((c) =>
    c.included !== false && c.video_type === "skydive" && !!c.path && finite(c.exit_time) && c.exit_time >= 0);
  if (!clip) return null;
  let time = (clip.exit_time as number) + 1;
  if (finite(clip.duration) && clip.duration > 0.2) time = Math.min(time, clip.duration - 0.1);
  return { path: clip.path, time: Math.max(0, time) };
}

const LANDING_TYPES = new Set(["landing", "landing_interview"]);
/** The longest landing moment added to the end of the reel. */
const REEL_LANDING_SECONDS = 8;

/** The reel: the jump clips in edit order, then the end of a landing clip cut after them. */
export function verticalReelClips(item: Pick<RenderQueueItem, "source_clips" | "clips">): RenderClip[] {
  const included = renderSourceClips(item)
    .filter((clip) => clip.included !== false)
    .map((clip, position) => ({ clip, order: finite(clip.order) ? clip.order : position }));
  const jumps = included.filter(({ clip }) => clip.video_type === "skydive" && clipSpan(clip) > 0);
  if (jumps.length === 0) return [];
  const reel = jumps.map(({ clip }) => clip);
  const lastJumpOrder = Math.max(...jumps.map(({ order }) => order));
  const landing = [...included].reverse()
    .find(({ clip, order }) => LANDING_TYPES.has(clip.video_type ?? "") && order > lastJumpOrder);
  if (landing) {
    const length = Math.min(REEL_LANDING_SECONDS, clipSpan(landing.clip));
    if (length > 0) {
      reel.push({ ...landing.clip, trim_in: landing.clip.trim_out - length, duration: length });
    }
  }
  return reel;
}

/** Where the reel's music starts, so the track's drop lands on the first jump's exit. */
export function verticalMusicOffset(reel: readonly RenderClip[], track: Pick<MusicTrack, "drop_time"> | undefined): number {
  const drop = finite(track?.drop_time) ? track!.drop_time : 0;
  const jump = reel.find((clip) => clip.video_type === "skydive");
  if (jump && finite(jump.exit_time)) {
    const intoReel = jump.exit_time - jump.trim_in;
    if (Number.isFinite(intoReel) && intoReel > 0) return Math.max(0, drop - intoReel);
  }
  return Math.max(0, drop);
}

/** The poster's badge text: whole minutes, then whole seconds with two digits. */
export function durationBadgeText(seconds: number): string {
  const whole = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}
