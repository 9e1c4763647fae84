// Every planner of a queued render against worked cases: each row names a
// call and the values it must return (numbers compared to 1e-9).
import { describe, expect, it } from "vitest";
import type { ImportedClip } from "../workflow/imported_clip";
import { canopyDuckWindow, speechWindowTrim } from "./canopy_plan";
import { planCombiIntercut } from "./combi_intercut";
import { BUILT_IN_TEMPLATES } from "./edit_templates";
import { clipLength } from "./edit_time";
import {
  buildTimelineMap, mapEditTimeToOutput, NO_REPLAY, planClipTransitions, planReplay, type ReplayOptions,
  type Transition,
} from "./output_timeline";
import { extendLastSong, fillMusicTail, planMusicGap, planMusicSongs } from "./song_plan";

type Clip = Partial<ImportedClip>;
const template = (id: string) => BUILT_IN_TEMPLATES.find((t) => t.id === id)!;
const clip = (video_type: ImportedClip["video_type"], duration: number, more: Clip = {}): Clip =>
  ({ video_type, duration, ...more });
const tens = (...types: ImportedClip["video_type"][]) => types.map((type) => clip(type, 10));
const CUT: Transition = { kind: "cut", duration_secs: 0 };
const FADE: Transition = { kind: "fade", duration_secs: 0.75 };
const replayOn = (index: number, slomo: number, style: number, at = 0): ReplayOptions =>
  ({ replay_clip_index: index, replay_at_secs: at, replay_slomo_secs: slomo, replay_speed: 0.5, slomo_style: style });
const twentySecondsLeft = [clip("skydive", 30, { trim_in: 10, trim_out: 30 })];

// A handcam group followed directly by an outside group, after three lead-in clips.
const combiDay = [
  clip("interview", 10, { camera_source: "outside" }),
  clip("background", 10, { camera_source: "outside" }),
  clip("background", 5, { camera_source: "handcam" }),
  clip("background", 5, { camera_source: "handcam" }),
  clip("skydive", 60, { camera_source: "handcam", exit_time: 12 }),
  clip("skydive", 40, { camera_source: "outside" }),
  clip("canopy", 12, { camera_source: "handcam" }),
];

function rounded(value: unknown): unknown {
  if (typeof value === "number") return Math.round(value * 1e9) / 1e9;
  if (Array.isArray(value)) return value.map(rounded);
  if (value && typeof value === "object") {
    return Object.fromEntries(Object.entries(value).map(([key, inner]) => [key, rounded(inner)]));
  }
  return value;
}

const cases: [string, () => unknown, unknown][] = [
  // clip lengths in edit time
  ["trimmed length", () => clipLength({ duration: 30, trim_in: 4, trim_out: 9 }), 5],
  ["untrimmed length is the duration", () => clipLength({ duration: 30, trim_in: 4 }), 30],
  ["inverted trims count as nothing", () => clipLength({ duration: 30, trim_in: 9, trim_out: 4 }), 0],

  // canopy duck window
  ["duck window spans first to last canopy clip",
    () => canopyDuckWindow(template("combi-default"),
      [clip("skydive", 20), clip("canopy", 5), clip("landing", 3), clip("canopy", 4), clip("interview", 6)]),
    { canopy_start_secs: 20, canopy_end_secs: 32 }],
  ["no duck directive, no window",
    () => canopyDuckWindow(template("pelda-handicam"), [clip("canopy", 5)]),
    { canopy_start_secs: null, canopy_end_secs: null }],
  ["no canopy clip, no window",
    () => canopyDuckWindow(template("combi-default"), tens("skydive", "landing")),
    { canopy_start_secs: null, canopy_end_secs: null }],
  ["an empty canopy clip gives no window",
    () => canopyDuckWindow(template("combi-default"), [clip("skydive", 20), clip("canopy", 0)]),
    { canopy_start_secs: null, canopy_end_secs: null }],

  // speech window trims
  ["equal scores: the earlier window wins",
    () => speechWindowTrim(30, 12, [{ start: 20, end: 24, score: 0.8 }, { start: 5, end: 9, score: 0.8 }]),
    { trim_in: 1, trim_out: 13, window: { start: 5, end: 9, score: 0.8 } }],
  ["a wanted length above the clip uses the whole clip",
    () => speechWindowTrim(10, 25, [{ start: 2, end: 4, score: 1 }]),
    { trim_in: 0, trim_out: 10, window: { start: 2, end: 4, score: 1 } }],
  ["a trim near the end stays inside the clip",
    () => speechWindowTrim(30, 10, [{ start: 27, end: 29, score: 0.2 }, { start: 3, end: 5, score: NaN }]),
    { trim_in: 20, trim_out: 30, window: { start: 27, end: 29, score: 0.2 } }],
  ["no wanted length keeps the clip length",
    () => speechWindowTrim(12, null, [{ start: 2, end: 4, score: 1 }]),
    { trim_in: 0, trim_out: 12, window: { start: 2, end: 4, score: 1 } }],
  ["only broken windows give none",
    () => speechWindowTrim(30, 10, [{ start: 5, end: 5, score: 1 }, { start: NaN, end: 4, score: 1 }]), null],
  ["an empty clip gives none", () => speechWindowTrim(0, 10, [{ start: 0, end: 1, score: 1 }]), null],

  // song plans
  ["one song when the template asks for no switch",
    () => planMusicSongs(template("combi-default"), combiDay, "a.mp3", ["b.mp3"]),
    { music_paths: ["a.mp3"], music_switch_secs: [0], count: 1 }],
  ["new song on exit: switch at the second jump group, first path again",
    () => planMusicSongs(template("haldvik-combi"), combiDay, "a.mp3"),
    { music_paths: ["a.mp3", "a.mp3"], music_switch_secs: [0, 90], count: 2 }],
  ["new song on exit takes the next other path",
    () => planMusicSongs(template("haldvik-combi"), combiDay, "a.mp3", ["b.mp3", "c.mp3"]),
    { music_paths: ["a.mp3", "b.mp3"], music_switch_secs: [0, 90], count: 2 }],
  ["a handcam group split by another clip starts a new group",
    () => planMusicSongs(template("haldvik-combi"), [
      clip("skydive", 30, { camera_source: "handcam" }), clip("canopy", 10),
      clip("skydive", 20, { camera_source: "handcam" })], "a.mp3", ["b.mp3"]),
    { music_paths: ["a.mp3", "b.mp3"], music_switch_secs: [0, 40], count: 2 }],
  ["new song before exit: one clip before the first group; the continued outside group adds none",
    () => planMusicSongs(template("two-song-slomo"), combiDay, "a.mp3", ["b.mp3"]),
    { music_paths: ["a.mp3", "b.mp3"], music_switch_secs: [0, 25], count: 2 }],
  ["before exit with a lead override of 3 clips",
    () => planMusicSongs(template("two-song-slomo"), combiDay, "a.mp3", ["b.mp3"], 3),
    { music_paths: ["a.mp3", "b.mp3"], music_switch_secs: [0, 10], count: 2 }],
  ["an invalid override falls back to one lead clip",
    () => planMusicSongs(template("two-song-slomo"), combiDay, "a.mp3", ["b.mp3"], 1.5),
    { music_paths: ["a.mp3", "b.mp3"], music_switch_secs: [0, 25], count: 2 }],
  ["before exit with the segment's own lead count",
    () => planMusicSongs({
      ...template("two-song-slomo"),
      segments: template("two-song-slomo").segments.map((s) =>
        s.music === "new_song_before_exit" ? { ...s, switch_lead_clips: 2 } : s),
    }, combiDay, "a.mp3", ["b.mp3"]),
    { music_paths: ["a.mp3", "b.mp3"], music_switch_secs: [0, 20], count: 2 }],
  ["the first group at clip 0: no switch at all",
    () => planMusicSongs(template("two-song-slomo"), combiDay.slice(4), "a.mp3", ["b.mp3"]),
    { music_paths: ["a.mp3"], music_switch_secs: [0], count: 1 }],
  ["a lead reaching back to clip 0 gives no switch",
    () => planMusicSongs(template("two-song-slomo"), combiDay, "a.mp3", ["b.mp3"], 9),
    { music_paths: ["a.mp3"], music_switch_secs: [0], count: 1 }],

  // music tail
  ["one 90 s track from 10 s tiles at 80 and 170",
    () => fillMusicTail(200, [{ path: "a", duration: 90 }], 10),
    { music_paths: ["a", "a", "a"], music_switch_secs: [0, 80, 170], count: 3 }],
  ["later tracks rotate after the first",
    () => fillMusicTail(200, [{ path: "a", duration: 60 }, { path: "b", duration: 50 }, { path: "c", duration: 40 }], 0),
    { music_paths: ["a", "b", "c", "b"], music_switch_secs: [0, 60, 110, 150], count: 4 }],
  ["a first track ending inside the 2 s margin covers it",
    () => fillMusicTail(100, [{ path: "a", duration: 98 }, { path: "b", duration: 50 }], 0),
    { music_paths: ["a"], music_switch_secs: [0], count: 1 }],
  ["unusable tracks are dropped",
    () => fillMusicTail(100, [{ path: "", duration: 50 }, { path: "z", duration: 0 }, { path: "a", duration: 60 }], 0),
    { music_paths: ["a", "a"], music_switch_secs: [0, 60], count: 2 }],
  ["no usable track gives no song", () => fillMusicTail(100, [{ path: "a", duration: -1 }], 0),
    { music_paths: [], music_switch_secs: [], count: 0 }],
  ["a very short track stops at 64 extra tiles",
    () => fillMusicTail(1000, [{ path: "a", duration: 1 }], 0).count, 65],

  // extending the last song
  ["the last song is tiled to the end",
    () => extendLastSong({ music_paths: ["a", "b"], music_switch_secs: [0, 50], count: 2 }, 200,
      [{ path: "a", duration: 60 }, { path: "b", duration: 70 }]),
    { music_paths: ["a", "b", "a", "a"], music_switch_secs: [0, 50, 120, 180], count: 4 }],
  ["a single song is left alone",
    () => extendLastSong({ music_paths: ["a"], music_switch_secs: [0], count: 1 }, 500, [{ path: "a", duration: 60 }]),
    { music_paths: ["a"], music_switch_secs: [0], count: 1 }],
  ["an unknown last track is left alone",
    () => extendLastSong({ music_paths: ["a", "x"], music_switch_secs: [0, 50], count: 2 }, 500,
      [{ path: "a", duration: 60 }]),
    { music_paths: ["a", "x"], music_switch_secs: [0, 50], count: 2 }],

  // drop on the exit
  ["drop after the exit: the song starts later in the track",
    () => planMusicGap(30, 31, "a", 120, 200), { musicStartOffset: 1, gap: -1 }],
  ["a gap within 0.5 s is left",
    () => planMusicGap(31.5, 31, "a", 120, 200), { musicStartOffset: 0, gap: 0.5 }],
  ["exit 14 s after the drop: the song restarts at 14 s and then every track length",
    () => planMusicGap(45, 31, "a", 120, 300),
    { musicStartOffset: 0, gap: 14, music_paths: ["a", "a", "a", "a"], music_switch_secs: [0, 14, 134, 254] }],
  ["no track length: the restart only",
    () => planMusicGap(45, 31, "a", 0, 300),
    { musicStartOffset: 0, gap: 14, music_paths: ["a", "a"], music_switch_secs: [0, 14] }],
  ["no exit known", () => planMusicGap(NaN, 31, "a", 120, 300), { musicStartOffset: 0, gap: 0 }],

  // transitions
  ["fades into the fade slots only, never into the first clip",
    () => planClipTransitions(template("haldvik-combi"), tens("interview", "background", "skydive", "landing_interview")),
    [CUT, FADE, CUT, FADE]],
  ["a cut-only template cuts everywhere",
    () => planClipTransitions(template("handicam-default"), tens("interview", "background")), [CUT, CUT]],

  // replay
  ["replay on the first jump clip with an exit, after its trim and lead-in",
    () => planReplay(template("haldvik-combi"),
      [clip("interview", 8), clip("skydive", 60, { trim_in: 4 }), clip("skydive", 60, { trim_in: 6, exit_time: 20 })], 3),
    replayOn(2, 10, 0, 9)],
  ["without an exit the first jump clip is replayed",
    () => planReplay(template("two-song-slomo"), [clip("skydive", 60)], -2, 0.5, "inline"), replayOn(0, 10, 1)],
  ["an unknown style override keeps the default style",
    () => planReplay(template("two-song-slomo"), [clip("skydive", 60)], 0, 0.5, "bounce"), replayOn(0, 10, 0)],
  ["a template style is used unless overridden",
    () => planReplay({ ...template("two-song-slomo"), segments: [
      { slot: "skydive", transition: "cut", replay: { slomo_seconds: 6, style: "inline_repeat" } }] },
    [clip("skydive", 60)]), replayOn(0, 6, 2)],
  ["no replay directive", () => planReplay(template("combi-default"), [clip("skydive", 60)]), NO_REPLAY],
  ["no jump clip", () => planReplay(template("haldvik-combi"), tens("interview")), NO_REPLAY],

  // edit time to output time
  ["three 10 s clips with a fade into the second",
    () => buildTimelineMap(tens("interview", "background", "skydive"), [CUT, FADE, CUT], NO_REPLAY),
    { rawStart: [0, 10, 20], realStart: [0, 9.25, 19.25], bodyDur: [10, 10, 10], slomoAfter: [0, 0, 0] }],
  ["a fade never overlaps more than half a short clip",
    () => buildTimelineMap(tens("interview").concat(clip("background", 1)), [CUT, FADE], NO_REPLAY).realStart,
    [0, 9.5]],
  ["inline replay of 10 s at half speed with 20 s left adds 5 s",
    () => buildTimelineMap(twentySecondsLeft, [CUT], replayOn(0, 10, 1, 10)).slomoAfter, [5]],
  ["replay after the clip adds 10 s",
    () => buildTimelineMap(twentySecondsLeft, [CUT], replayOn(0, 10, 0, 10)).slomoAfter, [10]],
  ["a replay with little source left replays only that",
    () => buildTimelineMap(twentySecondsLeft, [CUT], replayOn(0, 10, 0, 27)).slomoAfter, [6]],
  ["a replay at the very end adds nothing",
    () => buildTimelineMap(twentySecondsLeft, [CUT], replayOn(0, 10, 0, 29.95)).slomoAfter, [0]],
  ["replay time pushes the later clips",
    () => buildTimelineMap([clip("skydive", 20), clip("landing", 10)], [CUT, FADE], replayOn(0, 10, 0)).realStart,
    [0, 29.25]],
  ["mapping: start side takes the later clip at a boundary and runs on past the end", () => {
    const map = buildTimelineMap(tens("interview", "background", "skydive"), [CUT, FADE, CUT], NO_REPLAY);
    return [0, 5, 10, 12, 30, 35].map((t) => mapEditTimeToOutput(t, map));
  }, [0, 5, 9.25, 11.25, 29.25, 34.25]],
  ["mapping: end side takes the earlier clip and caps at its end", () => {
    const map = buildTimelineMap(tens("interview", "background", "skydive"), [CUT, FADE, CUT], NO_REPLAY);
    return [10, 20, 35].map((t) => mapEditTimeToOutput(t, map, "end"));
  }, [10, 19.25, 29.25]],
  ["mapping after a replay clip", () => {
    const map = buildTimelineMap([clip("skydive", 20), clip("landing", 10)], [CUT, CUT], replayOn(0, 10, 0));
    return [mapEditTimeToOutput(25, map), mapEditTimeToOutput(20, map, "end")];
  }, [35, 20]],
  ["mapping with no clips is the identity",
    () => mapEditTimeToOutput(12, buildTimelineMap([], [], NO_REPLAY)), 12],

  // combi intercut
  ["intercut of a 50 s shared freefall", () => planCombiIntercut(
    { exit: 10, opening: 60, duration: 100 }, { exit: 20, opening: 75, duration: 90 }), {
    slices: [
      { source: "outside", tau_start: -8, tau_end: 5, trim_in: 12, trim_out: 25 },
      { source: "handcam", tau_start: 0, tau_end: 5, trim_in: 10, trim_out: 15 },
      ...[5, 10, 15, 20, 25, 30, 35, 40, 45].map((at, k) => {
        const [source, exit] = k % 2 === 0 ? ["outside", 20] as const : ["handcam", 10] as const;
        return { source, tau_start: at, tau_end: at + 5, trim_in: exit + at, trim_out: exit + at + 5 };
      }),
    ],
    pre_exit_secs: 8, total_secs: 63, handcam_secs: 25, outside_secs: 38, freefall_secs: 55, canopy_secs: 0,
  }],
  ["a short outside lead-in and a short last slice", () => {
    const result = planCombiIntercut({ exit: 0, opening: 17, duration: 40 }, { exit: 3, opening: 30, duration: 40 })!;
    return [result.slices.map((s) => [s.source, s.tau_start, s.tau_end]), result.pre_exit_secs, result.total_secs];
  }, [[["outside", -3, 5], ["handcam", 0, 5], ["outside", 5, 10], ["handcam", 10, 15], ["outside", 15, 17]], 3, 25]],
  ["a last slice under 1.5 s is dropped", () => {
    const result = planCombiIntercut({ exit: 0, opening: 16, duration: 40 }, { exit: 0, opening: 30, duration: 40 })!;
    return result.slices.map((s) => [s.source, s.tau_start, s.tau_end]);
  }, [["outside", 0, 5], ["handcam", 0, 5], ["outside", 5, 10], ["handcam", 10, 15]]],
  ["a shared freefall of 13.9 s gives none",
    () => planCombiIntercut({ exit: 10, opening: 23.9, duration: 100 }, { exit: 5, opening: 40, duration: 100 }), null],
  ["a camera stopping before the opening gives none",
    () => planCombiIntercut({ exit: 10, opening: 40, duration: 35 }, { exit: 5, opening: 40, duration: 100 }), null],
  ["an unknown opening gives none",
    () => planCombiIntercut({ exit: 10, opening: NaN, duration: 100 }, { exit: 5, opening: 40, duration: 100 }), null],
];

describe("render plan", () => {
  it.each(cases)("%s", (_name, run, expected) => {
    expect(rounded(run())).toEqual(expected);
  });
});
