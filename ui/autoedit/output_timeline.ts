// From edit time to output time: fades overlap the end of the previous clip
// and a slow-motion replay adds time after its clip, so every time computed
// on the plain clip sum is mapped here before a render uses it.
import type { EditTemplate, ReplayStyle } from "./edit_templates";
import { clipLength, type PlanClip } from "./edit_time";

export interface Transition {
  kind: "cut" | "fade";
  duration_secs: number;
}

export interface ReplayOptions {
  replay_clip_index: number;
  replay_at_secs: number;
  replay_slomo_secs: number;
  replay_speed: number;
  /** 0 replay after the clip, 1 inline, 2 inline and repeated. */
  slomo_style: number;
}

export interface TimelineMap {
  rawStart: number[];
  realStart: number[];
  bodyDur: number[];
  slomoAfter: number[];
}

export const FADE_SECS = 0.75;
export const REPLAY_SPEED = 0.5;
export const NO_REPLAY: ReplayOptions =
  { replay_clip_index: -1, replay_at_secs: 0, replay_slomo_secs: 0, replay_speed: 0, slomo_style: 0 };

const STYLE_CODES: Record<ReplayStyle, number> = { replay_after: 0, inline: 1, inline_repeat: 2 };
const INLINE = STYLE_CODES.inline;
// A replay needs this much source left after its start to be worth showing.
const MIN_REPLAY_SOURCE_SECS = 0.1;

const validStyle = (style: unknown): ReplayStyle | undefined =>
  typeof style === "string" && Object.hasOwn(STYLE_CODES, style) ? (style as ReplayStyle) : undefined;

export function planClipTransitions(
  template: EditTemplate, clips: readonly PlanClip[], fadeSecs: number = FADE_SECS,
): Transition[] {
  const fadeSlots = new Set(template.segments.filter((s) => s.transition === "fade").map((s) => s.slot));
  return clips.map((clip, index) =>
    index > 0 && clip.video_type !== undefined && fadeSlots.has(clip.video_type)
      ? { kind: "fade", duration_secs: fadeSecs }
      : { kind: "cut", duration_secs: 0 });
}

export function planReplay(
  template: EditTemplate, clips: readonly PlanClip[], preExitLeadIn: number = 0,
  speed: number = REPLAY_SPEED, styleOverride: string | null = null,
): ReplayOptions {
  const segment = template.segments.find((s) => s.slot === "skydive" && s.replay);
  const slomo = segment?.replay?.slomo_seconds ?? 0;
  if (!(slomo > 0)) return NO_REPLAY;
  const style = validStyle(styleOverride) ?? validStyle(segment?.replay?.style) ?? "replay_after";

  const jumps = clips.map((clip, index) => ({ clip, index })).filter(({ clip }) => clip.video_type === "skydive");
  const chosen = jumps.find(({ clip }) => clip.exit_time !== undefined) ?? jumps[0];
  if (!chosen) return NO_REPLAY;
  return {
    replay_clip_index: chosen.index,
    replay_at_secs: (chosen.clip.trim_in ?? 0) + Math.max(0, preExitLeadIn),
    replay_slomo_secs: slomo,
    replay_speed: speed,
    slomo_style: STYLE_CODES[style],
  };
}

function addedSlowMotion(clip: PlanClip, length: number, replay: ReplayOptions): number {
  const speed = replay.replay_speed;
  if (!(replay.replay_slomo_secs > 0 && speed > 0)) return 0;
  const trimIn = clip.trim_in ?? 0;
  const sourceLeft = trimIn + length - Math.max(trimIn, replay.replay_at_secs);
  if (!(sourceLeft > MIN_REPLAY_SOURCE_SECS)) return 0;
  const replayed = Math.min(replay.replay_slomo_secs * speed, sourceLeft);
  // Inline slow motion replaces the replayed part; the other styles show it again.
  return replay.slomo_style === INLINE ? replayed / speed - replayed : replayed / speed;
}

export function buildTimelineMap(
  clips: readonly PlanClip[], transitions: readonly Transition[], replay: ReplayOptions,
): TimelineMap {
  const map: TimelineMap = { rawStart: [], realStart: [], bodyDur: [], slomoAfter: [] };
  let rawPosition = 0;
  let previousEnd = 0;
  clips.forEach((clip, i) => {
    const length = clipLength(clip);
    let overlap = 0;
    const fade = transitions[i]?.duration_secs ?? 0;
    if (i > 0 && fade > 0) overlap = Math.max(0, Math.min(fade, length / 2, map.bodyDur[i - 1] / 2));
    const slomo = i === replay.replay_clip_index ? addedSlowMotion(clip, length, replay) : 0;
    const realStart = i === 0 ? 0 : previousEnd - overlap;

    map.rawStart.push(rawPosition);
    map.realStart.push(realStart);
    map.bodyDur.push(length);
    map.slomoAfter.push(slomo);
    rawPosition += length;
    previousEnd = realStart + length + slomo;
  });
  return map;
}

/**
 * The output time of an edit-time moment. `end` treats a moment on a clip
 * boundary as the end of the earlier clip (for fade-out points and window
 * ends); `start` as the start of the later one.
 */
export function mapEditTimeToOutput(editTime: number, map: TimelineMap, side: "start" | "end" = "start"): number {
  const count = map.rawStart.length;
  if (count === 0) return editTime;
  let i = map.rawStart.findIndex((raw, k) =>
    side === "start" ? editTime < raw + map.bodyDur[k] : editTime <= raw + map.bodyDur[k]);
  if (i < 0) i = count - 1;
  let offset = Math.max(0, editTime - map.rawStart[i]);
  if (side === "end") offset = Math.min(offset, map.bodyDur[i]);
  return map.realStart[i] + offset;
}
