// The render options of a queued item: transitions, the slow-motion replay,
// the canopy duck, the ending, and the music bed. Everything the automatic
// edit computed in edit time is carried into output time here, through the
// timeline map of the clips as they will be rendered.
import { canopyDuckWindow } from "../autoedit/canopy_plan";
import { endingStyleForTemplate, type EditTemplate } from "../autoedit/edit_templates";
import type { MusicSync } from "../autoedit/music_alignment";
import {
  buildTimelineMap, mapEditTimeToOutput, planClipTransitions, planReplay, REPLAY_SPEED, type ReplayOptions,
  type Transition,
} from "../autoedit/output_timeline";
import {
  extendLastSong, fillMusicTail, planMusicGap, planMusicSongs, type SongPlan, type TrackLength,
} from "../autoedit/song_plan";
import type { MusicTrack } from "../core/backend_records";
import type { SlomoStyleName } from "../core/dropzone_settings";
import { logToConsoleAndBackend } from "../core/logging";
import type { FilmingMode } from "../workflow/imported_clip";
import { isOutroClip, type EndingStyleName, type RenderClip } from "./render_queue_item";

export interface PlanInput {
  /** What is rendered: intro, the customer's clips, outro. */
  clips: RenderClip[];
  /** Seconds of the intro put first; 0 without one. */
  introLength: number;
  /** The music start and fade-out, already moved for the intro. */
  offset?: number;
  fadeOut?: number;
  /** The store's music sync as the automatic edit left it. */
  musicSync: Partial<MusicSync> | null;
  mode: FilmingMode;
  template: EditTemplate;
  preExit: number;
  slomoOverride: SlomoStyleName | null;
  leadClips: number | null;
  track: MusicTrack | null;
  musicTracks: readonly MusicTrack[];
  localMusicTracks: readonly MusicTrack[];
}

export interface ItemPlan extends ReplayOptions {
  clip_transitions: Transition[];
  canopy_start_secs: number | null;
  canopy_end_secs: number | null;
  ending_style: EndingStyleName;
  duck_intro: boolean;
  music_start_offset?: number;
  music_fade_out_at?: number;
  music_paths?: string[];
  music_switch_secs?: number[];
}

const log = (line: string) => logToConsoleAndBackend(`[queueRender] ${line}`);
const one = (value: number) => (Object.is(Math.round(value * 10) / 10, -0) ? 0 : value).toFixed(1);
const joined = (values: readonly number[], separator = "s, ") => values.map(one).join(separator);
const isRemote = (url: string) => /^https?:\/\//i.test(url);

/** The tracks a multi-song bed may use: the selected one first, then those of the same kind. */
export function musicPool(track: MusicTrack, musicTracks: readonly MusicTrack[], localTracks: readonly MusicTrack[]): MusicTrack[] {
  const pool: MusicTrack[] = [];
  const seen = new Set<string>();
  for (const candidate of [track, ...musicTracks, ...localTracks]) {
    const url = candidate.file_url;
    if (!url || !(candidate.duration > 0) || seen.has(url)) continue;
    if (candidate !== track && isRemote(url) !== isRemote(track.file_url)) continue;
    seen.add(url);
    pool.push(candidate);
  }
  return pool;
}

const lengths = (pool: readonly MusicTrack[]): TrackLength[] =>
  pool.map((track) => ({ path: track.file_url, duration: track.duration }));

export function planRenderItem(input: PlanInput): ItemPlan {
  const { clips, template, mode } = input;
  const clip_transitions = planClipTransitions(template, clips);
  const fades = clip_transitions.filter((t) => t.kind === "fade").length;
  if (fades > 0) log(`clip_transitions: ${fades}/${Math.max(0, clips.length - 1)} fade boundaries`);

  const replay = planReplay(template, clips, input.preExit, REPLAY_SPEED, input.slomoOverride);
  if (replay.replay_clip_index >= 0) {
    log(`slomo replay: clip #${replay.replay_clip_index} exit at SOURCE ${one(replay.replay_at_secs)}s, ` +
      `${replay.replay_slomo_secs}s @ ${replay.replay_speed}x, style ${replay.slomo_style}` +
      (input.slomoOverride ? ` (dropzone override '${input.slomoOverride}')` : ""));
  }

  // The music bed ends where the outro starts.
  const body = clips.filter((clip) => !isOutroClip(clip));
  const map = buildTimelineMap(body, planClipTransitions(template, body),
    planReplay(template, body, input.preExit, REPLAY_SPEED, input.slomoOverride));
  const last = map.rawStart.length - 1;
  const bedLength = last < 0 ? 0 : map.realStart[last] + map.bodyDur[last] + map.slomoAfter[last];
  const toOutput = (time: number, side: "start" | "end" = "start") => mapEditTimeToOutput(time, map, side);

  const window = canopyDuckWindow(template, body);
  let canopy_start_secs: number | null = null;
  let canopy_end_secs: number | null = null;
  if (window.canopy_start_secs !== null && window.canopy_end_secs !== null) {
    canopy_start_secs = toOutput(window.canopy_start_secs, "start");
    canopy_end_secs = toOutput(window.canopy_end_secs, "end");
    log(`canopy duck window: ${one(canopy_start_secs)}–${one(canopy_end_secs)}s ` +
      `(post-surgery; raw ${one(window.canopy_start_secs)}–${one(window.canopy_end_secs)})`);
  }
  const ending_style = endingStyleForTemplate(template);
  if (ending_style !== "fade_black") log(`ending_style=${ending_style}`);

  const combi = mode === "combi";
  let offset = combi ? 0 : input.offset;
  let songs: SongPlan | null = null;
  const track = input.track;
  if (track?.file_url) {
    const pool = musicPool(track, input.musicTracks, input.localMusicTracks);
    const beforeExit = template.segments.some((segment) => segment.music === "new_song_before_exit");
    const extra = beforeExit ? pool.filter((t) => t !== track).map((t) => t.file_url) : [];
    if (input.leadClips !== null) {
      log(`music_switch_lead_clips override: ${input.leadClips} clip(s) before the first freefall group`);
    }
    const planned = planMusicSongs(template, body, track.file_url, extra, input.leadClips);
    if (planned.count > 1) {
      const raw = planned.music_switch_secs;
      songs = { ...planned, music_switch_secs: raw.map((at, k) => (k === 0 ? 0 : toOutput(at))) };
      log(`new_song_on_exit: ${songs.count} songs, switches at ${joined(songs.music_switch_secs.slice(1))}s ` +
        `(post-surgery; raw ${joined(raw.slice(1))})`);
      const extended = extendLastSong(songs, bedLength, lengths(pool));
      if (extended.count > songs.count) {
        log(`multi-song tail fill: +${extended.count - songs.count} tiles across a ${one(bedLength)}s bed, ` +
          `switches now at ${joined(extended.music_switch_secs.slice(1))}s`);
        songs = extended;
      }
    } else if (combi && track.drop_time !== undefined && track.drop_time !== null) {
      const exit = toOutput(track.drop_time - (input.musicSync?.music_start_offset ?? 0) + input.introLength);
      const gap = planMusicGap(exit, track.drop_time, track.file_url, track.duration ?? 0, bedLength);
      offset = gap.musicStartOffset;
      if (gap.music_paths && gap.music_switch_secs) {
        songs = { music_paths: gap.music_paths, music_switch_secs: gap.music_switch_secs, count: gap.music_paths.length };
      }
      log(`combi drop: exit ${one(exit)}s, gap ${one(gap.gap)}s, offset ${one(offset)}` +
        (songs ? `, ${songs.count} tiles @ ${joined(songs.music_switch_secs, "/")}s` : " (single bed)"));
    } else if (!combi) {
      const fill = fillMusicTail(bedLength, lengths(pool), offset ?? 0);
      if (fill.count > 1) {
        songs = fill;
        log(`music fill: ${fill.count} songs across a ${one(bedLength)}s bed (song 0 runs out at ` +
          `${one(fill.music_switch_secs[1])}s), switches at ${joined(fill.music_switch_secs.slice(1))}s`);
      }
    }
  }

  let fadeOut = input.fadeOut;
  if (fadeOut !== undefined) {
    const raw = fadeOut;
    fadeOut = toOutput(raw);
    log(`music_fade_out_at: ${one(fadeOut)}s (post-surgery; raw ${one(raw)})`);
  }
  if (!combi && offset !== undefined && track?.drop_time !== undefined && track?.drop_time !== null) {
    const raw = track.drop_time - offset;
    const output = toOutput(raw);
    offset = track.drop_time - output;
    log(`music drop: post-surgery ${one(output)}s (raw ${one(raw)}); music_start_offset → ${one(offset)}`);
  }
  log(`musicSync=${JSON.stringify(input.musicSync)}`);
  log(`music_start_offset=${offset}, drop_lands_at=${input.musicSync?.drop_lands_at}`);

  const plan: ItemPlan = { clip_transitions, ...replay, canopy_start_secs, canopy_end_secs, ending_style, duck_intro: combi };
  if (offset !== undefined) plan.music_start_offset = offset;
  if (fadeOut !== undefined) plan.music_fade_out_at = fadeOut;
  if (songs && songs.count > 1) {
    plan.music_paths = songs.music_paths;
    plan.music_switch_secs = songs.music_switch_secs;
  }
  return plan;
}
