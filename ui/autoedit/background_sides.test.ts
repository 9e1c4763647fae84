import { describe, expect, it } from "vitest";
import type { ImportedClip } from "../workflow/imported_clip";
import { AutoEditLog } from "./auto_edit_log";
import { backgroundSides } from "./background_sides";
import type { SkydivePlan } from "./skydive_plans";
import { clip } from "./testing/edit_fixtures";

const at = (hhmm: string) => `2026-05-01T${hhmm}:00Z`;
const background = (name: string, batch: string | undefined, order: number, time?: string) =>
  clip(name, { video_type: "background", order, ...(batch ? { import_batch: batch } : {}), ...(time ? { created_at: at(time) } : {}) });
const planOf = (primary: ImportedClip): SkydivePlan => ({
  segmentIndex: 0, source: undefined, preClips: [], primary, postClips: [], exitTime: 10, deployTime: 50,
  preExitDuration: 8, canopyBudget: 9, trimIn: 2, trimOut: 59,
});
function sides(candidates: ImportedClip[], jumps: ImportedClip[]) {
  const log = new AutoEditLog();
  const plans = jumps.map(planOf);
  const result = backgroundSides(candidates, plans, plans[0], "handcam", log);
  const names = (list: ImportedClip[]) => list.map((c) => c.filename!.replace(".mp4", ""));
  return { before: names(result.before), after: names(result.after), lines: log.lines };
}

describe("background sides", () => {
  it("one card: the list order around the jump decides", () => {
    const jump = clip("J", { video_type: "skydive", order: 0, import_batch: "a" });
    const clips = [background("b1", "a", 5), jump, background("b2", "a", 1), clip("c", { video_type: "canopy", import_batch: "a" })];
    expect(sides(clips, [jump])).toEqual({ before: ["b1"], after: ["b2", "c"], lines: [] });
  });

  it("two cards whose clocks agree: the shooting time decides", () => {
    const jump = clip("J", { video_type: "skydive", order: 1, import_batch: "a", created_at: at("10:05") });
    const clips = [
      background("a2", "a", 2, "10:20"), background("a1", "a", 0, "10:00"), jump,
      background("b1", "b", 0, "10:03"), background("b2", "b", 1, "10:30"),
    ];
    expect(sides(clips, [jump])).toEqual({ before: ["a1", "b1"], after: ["a2", "b2"], lines: [] });
  });

  it("two cards 8 hours apart: each card's own order around its own jump, else around the first jump", () => {
    const jump = clip("J", { video_type: "skydive", order: 1, import_batch: "a", created_at: at("10:05") });
    const clips = [
      background("a1", "a", 0, "10:00"), jump, background("a2", "a", 2, "10:20"),
      background("b1", "b", 0, "18:00"), background("b2", "b", 5, "18:30"),
    ];
    expect(sides(clips, [jump])).toEqual({
      before: ["a1", "b1"], after: ["a2", "b2"],
      lines: [{ channel: "console", level: "info", text: "cross-batch camera clocks disagree beyond tolerance — background clips partitioned by per-batch import order, not shooting time" }],
    });
  });

  it("a card with its own jump is split around that jump", () => {
    const jumpA = clip("JA", { video_type: "skydive", order: 1, import_batch: "a" });
    const jumpB = clip("JB", { video_type: "skydive", order: 4, import_batch: "b" });
    const clips = [background("a1", "a", 0), jumpA, background("b1", "b", 3), jumpB, background("b2", "b", 5)];
    expect(sides(clips, [jumpA, jumpB])).toMatchObject({ before: ["a1", "b1"], after: ["b2"] });
  });

  it("a missing shooting time names the clips and falls back to import order", () => {
    const jump = clip("J", { video_type: "skydive", order: 1, import_batch: "a", created_at: at("10:05") });
    const clips = [background("a1", "a", 0), jump, background("b1", "b", 2, "10:03"), { ...background("b2", "b", 3), created_at: "soon" }];
    expect(sides(clips, [jump])).toEqual({
      before: ["a1"], after: ["b1", "b2"],
      lines: [{ channel: "console", level: "warn", text: "created_at missing on a1.mp4, b2.mp4 — background clips partitioned by per-batch import order, not shooting time" }],
    });
  });
});
