// Where the rendered cut plays its exit, and when the automatic edit's music sync still describes it.
import { describe, expect, it } from "vitest";
import type { RenderClip } from "./render_queue_item";
import { exitInCut, renderedCutSync } from "./rendered_cut_sync";

const part = (video_type: string, trim_in: number, trim_out: number, more: Partial<RenderClip> = {}): RenderClip =>
  ({ path: `/${video_type}-${trim_in}.mp4`, video_type, trim_in, trim_out, duration: 120, order: 0, ...more }) as RenderClip;

describe("the exit in the cut", () => {
  it.each([
    ["after a talk", [part("interview", 2, 12), part("skydive", 10, 70, { exit_time: 15 })], 15],
    ["a clip left out does not count", [part("interview", 0, 30, { included: false }), part("skydive", 10, 70, { exit_time: 15 })], 5],
    ["only the first jump anchors the drop", [part("skydive", 20, 70, { exit_time: 15 }), part("skydive", 0, 60, { exit_time: 30 })], null],
    ["no jump", [part("interview", 2, 12)], null],
  ])("%s", (_name, body, exit) => {
    expect(exitInCut(body)).toBe(exit);
  });
});

describe("the sync of the rendered cut", () => {
  const body = [part("interview", 2, 12), part("skydive", 10, 70, { exit_time: 15 })];
  const made = { music_start_offset: 30, fade_out_at: 57, drop_lands_at: 15, total_duration: 70 };
  it("keeps a sync that describes the cut, and one when there is no track drop to move", () => {
    expect(renderedCutSync(made, body, 45)).toEqual({ sync: made });
    expect(renderedCutSync({ ...made, total_duration: 90 }, body, undefined)).toEqual({ sync: { ...made, total_duration: 90 } });
    expect(renderedCutSync(null, body, 45)).toEqual({ sync: null });
  });

  it("makes the sync again for a cut of another length, and says why", () => {
    const { sync, note } = renderedCutSync({ ...made, total_duration: 90 }, body, 45);
    expect(sync).toMatchObject({ music_start_offset: 30, drop_lands_at: 15, total_duration: 70 });
    expect(note).toBe("the sync was made for a 90.0 s cut with its drop at 15.0 s; the rendered cut is 70.0 s " +
      "with its exit at 15.0 s — drop moved there");
  });
});
