import { describe, expect, it } from "vitest";
import type { ClipRole, ImportedClip } from "../workflow/imported_clip";
import { planCombiIntercut } from "./combi_intercut";
import { closingBlock, editTotals, exitMomentInEdit, musicSync } from "./music_alignment";
import type { IntercutChoice, SkydivePlan } from "./skydive_plans";
import { clip } from "./testing/edit_fixtures";

/** "type:length" words in edit order. */
const edit = (spec: string): ImportedClip[] => spec.split(" ").map((word, order) => {
  const [type, length] = word.split(":");
  return clip(`c${order}`, { video_type: type as ClipRole, trim_in: 0, trim_out: Number(length), order });
});
const syncOf = (clips: ImportedClip[], dropLandsAt = 0) => musicSync(clips, editTotals(clips, null), 30, dropLandsAt, null);

describe("music fade", () => {
  it.each([
    // The last three clips talk: the fade starts 3 s before all three.
    ["a closing block of three", "skydive:50 landing_interview:10 interview:5 interview:5", 20, 47],
    // Talk before the landing does not count: the landing alone closes.
    ["a landing at the end", "interview:20 skydive:50 landing:10", 10, 67],
    ["a background at the end", "skydive:50 background:5", 5, 47],
  ])("%s", (_name, spec, block, fadeOutAt) => {
    const clips = edit(spec);
    expect(closingBlock(clips, null)).toBe(block);
    expect(syncOf(clips).fade_out_at).toBe(fadeOutAt);
  });

  it.each([
    ["an edit of one clip fades 3 s before its end", "skydive:50", 47],
    ["and never before the start", "skydive:2", 0],
    ["a short edit never fades before the start", "skydive:2 interview:10", 0],
  ])("%s", (_name, spec, fadeOutAt) => {
    expect(syncOf(edit(spec)).fade_out_at).toBe(fadeOutAt);
  });
});

describe("exit moment", () => {
  const plan = (primary: ImportedClip, preExitDuration: number): SkydivePlan => ({
    segmentIndex: 0, source: undefined, preClips: [], primary, postClips: [], exitTime: 0, deployTime: 0,
    preExitDuration, canopyBudget: 0, trimIn: 0, trimOut: 0,
  });

  it("is the lead-in of the first jump after everything before it; the music offset follows", () => {
    const clips = edit("interview:20 background:5 skydive:60 skydive:40");
    expect(exitMomentInEdit(clips, plan(clips[2], 8), null)).toBe(33);
    expect(syncOf(clips, 33).music_start_offset).toBe(-3);
  });

  it("an intercut jump counts each camera's share and the outside lead-in", () => {
    const clips = edit("interview:20 skydive:59 skydive:66");
    const derived = planCombiIntercut({ exit: 10, opening: 60, duration: 100 }, { exit: 20, opening: 75, duration: 90 })!;
    const intercut: IntercutChoice = { derived, hcPath: clips[1].path, ocPath: clips[2].path };
    expect(exitMomentInEdit(clips, plan(clips[1], 0), intercut)).toBe(28);
    expect(editTotals(clips, intercut)).toEqual({ interview: 20, skydive: 63, landing: 0, background: 0, canopy: 0, total: 83 });
  });

  it("totals leave out clips of other types", () => {
    const clips = edit("interview:20 intro:5 skydive:60");
    expect(editTotals(clips, null).total).toBe(80);
  });
});
