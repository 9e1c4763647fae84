import { describe, expect, it } from "vitest";
import type { CameraSource, FilmingMode, ImportedClip } from "../workflow/imported_clip";
import { AutoEditLog } from "./auto_edit_log";
import { cameraPools } from "./camera_pools";
import { poolRoles } from "./clip_roles";
import { defaultTemplateForMode, type EditTemplate, type TemplateSegment } from "./edit_templates";
import { chooseIntercut, planSkydiveSegments } from "./skydive_plans";
import { clip, TRACK } from "./testing/edit_fixtures";

function plan(template: EditTemplate, mode: FilmingMode, clips: ImportedClip[], track = TRACK) {
  const log = new AutoEditLog();
  const pools = cameraPools(clips, mode);
  const result = planSkydiveSegments({ template, mode, pools, rolesOf: poolRoles(pools, mode, log), log }, track);
  return { ...result, log };
}
const jump = (name: string, fields: Partial<ImportedClip> = {}) => clip(name, { video_type: "skydive", ...fields });
const skydiveOnly = (...sources: (CameraSource | undefined)[]): EditTemplate => ({
  id: "test", name: "test", mode: "combi",
  segments: sources.map((source): TemplateSegment => ({ slot: "skydive", transition: "cut", ...(source ? { source } : {}) })),
});

describe("one skydive segment", () => {
  it.each([
    // Without detection: exit at 15 % and opening at 60 % of 100 s; lead-in min(12, 15, 8); canopy min(9, 40).
    ["no exit or opening", { duration: 100 }, { exitTime: 15, deployTime: 60, preExitDuration: 8, trimIn: 7, canopyBudget: 9, trimOut: 69 }],
    ["no duration counts 60 s", {}, { exitTime: 9, deployTime: 36, preExitDuration: 8, trimIn: 1, canopyBudget: 9, trimOut: 45 }],
    ["an exit right at the start leaves no lead-in", { duration: 90, exit_time: 3, deploy_time: 50 },
      { preExitDuration: 3, trimIn: 0, trimOut: 59 }],
    ["a trim end detection set 3 s past the opening stays", { duration: 90, exit_time: 20, deploy_time: 60, detected_deploy_time: 58, trim_out: 61 },
      { trimOut: 61 }],
    ["another trim end is recomputed", { duration: 90, exit_time: 20, deploy_time: 60, detected_deploy_time: 58, trim_out: 75 },
      { trimOut: 69 }],
    // An opening past the clip's end leaves no canopy time rather than a negative one.
    ["an opening past the end", { duration: 50, exit_time: 10, deploy_time: 55 }, { canopyBudget: 0, trimOut: 50 }],
    // An opening moved before the exit: the jump keeps no negative length (12 + 9 would end before 32).
    ["an opening before the exit", { duration: 90, exit_time: 40, deploy_time: 12 }, { trimIn: 32, trimOut: 32 }],
  ])("%s", (_name, fields, expected) => {
    const { plans } = plan(defaultTemplateForMode("handcam"), "handcam", [jump("J", fields)]);
    expect(plans[0]).toMatchObject(expected);
  });

  it("takes the first clip with an exit as primary and the others as its side clips", () => {
    const clips = [jump("P", { order: 0 }), jump("J", { order: 1, exit_time: 12 }), jump("K", { order: 2, exit_time: 5 })];
    const { plans, used } = plan(defaultTemplateForMode("handcam"), "handcam", clips);
    expect([plans[0].preClips, [plans[0].primary], plans[0].postClips].map((list) => list.map((c) => c.filename))).toEqual(
      [["P.mp4"], ["J.mp4"], ["K.mp4"]]);
    expect([...used]).toEqual(["/cards/P.mp4", "/cards/J.mp4", "/cards/K.mp4"]);
  });
});

describe("two skydive segments", () => {
  const handcam = { camera_source: "handcam" as const };
  const outside = { camera_source: "outside" as const };

  it("gives the lead-in to the outside camera when the template names both cameras", () => {
    const { plans } = plan(skydiveOnly("handcam", "outside"), "combi", [
      jump("H", { ...handcam, duration: 100, exit_time: 20, deploy_time: 60 }),
      jump("O", { ...outside, duration: 100, exit_time: 20, deploy_time: 60 }),
    ]);
    expect(plans.map((p) => [p.primary.filename, p.preExitDuration])).toEqual([["H.mp4", 0], ["O.mp4", 8]]);
  });

  it("an empty outside pool ahead of the handcam segment leaves the handcam jump to it", () => {
    const { plans, log } = plan(skydiveOnly("outside", "handcam"), "combi", [
      jump("H", { ...handcam, order: 0, exit_time: 10 }), jump("X", { order: 1, exit_time: 10 }),
    ]);
    expect(plans.map((p) => p.primary.filename)).toEqual(["X.mp4", "H.mp4"]);
    expect(log.texts()).toEqual([
      "combi: outside pool empty for skydive — filling from all sources",
      "combi: skydive segment 1 (outside pool empty) leaves the handcam jump to its own segment",
    ]);
  });

  it("when the handcam segment comes first the outside segment draws from what is left", () => {
    const { plans, log } = plan(skydiveOnly("handcam", "outside"), "combi", [
      jump("H", { ...handcam, order: 0, exit_time: 10 }), jump("X", { order: 1, exit_time: 10 }),
    ]);
    expect(plans.map((p) => p.primary.filename)).toEqual(["H.mp4", "X.mp4"]);
    expect(log.texts()).toEqual(["combi: outside pool empty for skydive — filling from all sources"]);
  });

  it("skips a segment whose pool has no jump left", () => {
    const { plans, log } = plan(skydiveOnly(undefined, undefined), "handcam", [jump("J", { exit_time: 10 })]);
    expect(plans).toHaveLength(1);
    expect(log.texts()).toEqual(["handcam: skydive segment 2 (any) skipped — no positive-evidence jump available in its pool"]);
  });
});

describe("intercut choice", () => {
  const intercut = { ...skydiveOnly("handcam", "outside"), intercut: true };
  const cameras = (handcamFields: Partial<ImportedClip>, outsideFields: Partial<ImportedClip>) => [
    jump("H", { camera_source: "handcam", duration: 100, exit_time: 10, deploy_time: 60, ...handcamFields }),
    jump("O", { camera_source: "outside", duration: 90, exit_time: 20, deploy_time: 75, ...outsideFields }),
  ];
  const choose = (clips: ImportedClip[]) => {
    const { plans, log } = plan(intercut, "combi", clips);
    const before = log.lines.length;
    return { choice: chooseIntercut(intercut, plans, log), lines: log.lines.slice(before) };
  };
  const fallback = { channel: "log", level: "warn", text: "combi intercut: no dual-pool plans (handcam/outside jump missing or shared) — sequential fallback" };

  it("intercuts two detected jumps", () => {
    const { choice, lines } = choose(cameras({}, {}));
    expect([choice?.hcPath, choice?.ocPath, choice?.derived.total_secs]).toEqual(["/cards/H.mp4", "/cards/O.mp4", 63]);
    const text = "combi intercut: 11 cuts across both cameras — 63s jump block (25s handicam / 38s outside)";
    expect(lines).toEqual([{ channel: "console", level: "info", text }, { channel: "log", level: "info", text }]);
  });

  it("a freefall too short to intercut falls back with all three lines", () => {
    const { choice, lines } = choose(cameras({ deploy_time: 23.9 }, {}));
    expect(choice).toBeNull();
    expect(lines).toEqual([
      { channel: "console", level: "info", text: "combi intercut not derivable (short freefall or footage) — sequential dual-jump fallback" },
      { channel: "log", level: "warn", text: "combi intercut: not derivable (short freefall or footage) — sequential fallback" },
      fallback,
    ]);
  });

  it.each([
    ["a camera without a detected exit", cameras({}, { exit_time: undefined })],
    ["a camera without a duration", cameras({ duration: undefined }, {})],
    ["one camera only", cameras({}, {}).slice(0, 1)],
  ])("%s: only the sequential warning", (_name, clips) => {
    const { choice, lines } = choose(clips);
    expect(choice).toBeNull();
    expect(lines).toEqual([fallback]);
  });

  it("a template without intercut asks for none and says nothing", () => {
    const template = skydiveOnly("handcam", "outside");
    const { plans, log } = plan(template, "combi", cameras({}, {}));
    const before = log.lines.length;
    expect(chooseIntercut(template, plans, log)).toBeNull();
    expect(log.lines.length).toBe(before);
  });
});
