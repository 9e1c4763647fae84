// The completion stages' times as tables: still times (with the stills
// command's limit), the poster frame, the reel's music start and the badge.
import { describe, expect, it } from "vitest";
import {
  durationBadgeText, fallbackFrameTime, MAX_STILLS, pickDeliveryFrame, stillTimestamps, verticalMusicOffset,
} from "./completion_timing";
import type { RenderClip } from "./render_queue_item";

const clip = (more: Partial<RenderClip>): RenderClip =>
  ({ path: "/clips/jump.mp4", trim_in: 0, trim_out: 30, duration: 60, order: 0, video_type: "skydive", ...more });

describe("stillTimestamps", () => {
  it("one still in the middle of each whole second of the body", () => {
    // A 33 s render with an 8 s intro and a 5 s outro: a 20 s body.
    expect(stillTimestamps(33, 8, 28)).toEqual(Array.from({ length: 20 }, (_, k) => 8.5 + k));
  });

  it("a body longer than the stills command takes gets 24 stills spread evenly over it", () => {
    const times = stillTimestamps(85, 5, 80);
    expect(times).toHaveLength(MAX_STILLS);
    // 75 s in 24 slices of 3.125 s, each still in the middle of its slice.
    expect(times.slice(0, 3)).toEqual([6.563, 9.688, 12.813]);
    expect(times.at(-1)).toBe(78.438);
    // 24 whole seconds still fit the per-second rule.
    expect(stillTimestamps(24.5, 0, 24.5)).toEqual(Array.from({ length: 24 }, (_, k) => k + 0.5));
  });

  it.each([
    ["a body of 0.6 s: one still at its middle", 10, 4, 4.6, [4.3]],
    ["a body of 0.2 s or less: none", 10, 4, 4.15, []],
    ["no render length: none", 0, 0, 0, []],
    ["an unreadable render length: none", Number.NaN, 0, 10, []],
    ["an end past the render: the render's end", 3, 1, 99, [1.5, 2.5]],
    ["an end without a value: the render's end", 2, 0, Number.NaN, [0.5, 1.5]],
  ])("%s", (_name, duration, start, end, times) => {
    expect(stillTimestamps(duration, start, end)).toEqual(times);
  });
});

describe("the poster frame", () => {
  it.each([
    ["35 % into the body, after the intro", 33, 8, 5, 15],
    ["at least a second after the intro", 11, 8, 1, 9],
    ["never in the outro", 10, 8, 1.5, 8.4],
    ["a body of 0.2 s or less: the render's middle", 10, 5, 4.9, 5],
    ["a render of 0.2 s or less: its start", 0.2, 0, 0, 0],
  ])("from the final render: %s", (_name, duration, intro, outro, time) => {
    expect(fallbackFrameTime(duration, intro, outro)).toBeCloseTo(time, 9);
  });

  it("a second after the first included jump's exit, inside the clip", () => {
    const left = clip({ path: "/clips/left.mp4", included: false, exit_time: 3 });
    const noExit = clip({ path: "/clips/no-exit.mp4" });
    const jump = clip({ exit_time: 12.5, duration: 13 });
    expect(pickDeliveryFrame({ source_clips: [left, noExit, jump], clips: [] }))
      .toEqual({ path: "/clips/jump.mp4", time: 12.9 });
    expect(pickDeliveryFrame({ source_clips: [], clips: [clip({ exit_time: 4 })] })).toEqual({ path: "/clips/jump.mp4", time: 5 });
    expect(pickDeliveryFrame({ source_clips: [noExit, clip({ video_type: "canopy", exit_time: 4 })], clips: [] })).toBeNull();
  });
});

describe("verticalMusicOffset", () => {
  it.each([
    ["the drop lands on the exit", { exit_time: 14, trim_in: 10 }, 20, 16],
    ["an exit later than the drop starts the music at its beginning", { exit_time: 40, trim_in: 10 }, 20, 0],
    ["an exit before the trim: the drop's own time", { exit_time: 5, trim_in: 10 }, 20, 20],
    ["no exit: the drop's own time", {}, 20, 20],
  ])("%s", (_name, jump, drop, offset) => {
    expect(verticalMusicOffset([clip(jump)], { drop_time: drop })).toBe(offset);
  });

  it("without a track the music starts at 0", () => {
    expect(verticalMusicOffset([clip({ exit_time: 14, trim_in: 10 })], undefined)).toBe(0);
  });
});

describe("durationBadgeText", () => {
  it.each([
    [75.9, "1:15"], [59.99, "0:59"], [600, "10:00"], [5, "0:05"], [0, "0:00"], [-3, "0:00"], [Number.NaN, "0:00"],
    [Number.POSITIVE_INFINITY, "0:00"],
  ])("%s s reads %s", (seconds, text) => {
    expect(durationBadgeText(seconds)).toBe(text);
  });
});
