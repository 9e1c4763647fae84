import { describe, expect, it } from "vitest";
import type { ImportedClip } from "../workflow/imported_clip";
import { AutoEditLog } from "./auto_edit_log";
import { backgroundLength, editBudget, roleTrims, sceneryTrims, type TrimMap } from "./edit_budget";
import { defaultTemplateForMode, resolveEditTemplate } from "./edit_templates";
import { roleSegments, type RoleClips } from "./role_clips";
import type { SkydivePlan } from "./skydive_plans";
import { clip } from "./testing/edit_fixtures";

const handcam = roleSegments(defaultTemplateForMode("handcam"));
const noRoles: RoleClips = { opening: null, landing: null, closing: null, landingInterview: null, trailing: [], setAside: [] };
const jumpPlan = (trimIn: number, trimOut: number, more: Partial<SkydivePlan> = {}): SkydivePlan => ({
  segmentIndex: 2, source: undefined, preClips: [], primary: clip("J", { duration: 100 }), postClips: [],
  exitTime: trimIn + 8, deployTime: trimOut - 9, preExitDuration: 8, canopyBudget: 9, trimIn, trimOut, ...more,
});
const entry = (trims: TrimMap, c: ImportedClip) => trims.get(c.path);

describe("budget", () => {
  it("interviews and the landing leave the jump 20 s; a 70 s jump has no spare for its side clips", () => {
    const roles = {
      ...noRoles, opening: clip("A", { duration: 30 }), closing: clip("F", { duration: 20 }), landing: clip("L", { duration: 12 }),
    };
    const pre = clip("P", { duration: 30 });
    const post = clip("Q", { duration: 10 });
    const plans = [jumpPlan(10, 80, { preClips: [pre], postClips: [post] })];
    const budget = editBudget(handcam, roles, plans);
    // I = 30 + 20, L = min(10, 12), S = max(20, 75 − 50 − 10).
    expect(budget).toEqual({ interviewBudget: 50, landingLength: 10, skydiveBudget: 20, jumpLength: 70, spare: 0, sideFootage: 40 });
    const trims = roleTrims({ mode: "handcam", segments: handcam, roles, plans, budget, log: new AutoEditLog() });
    expect([entry(trims, pre), entry(trims, post)]).toEqual([
      { trim_in: 0, trim_out: 30, included: false }, { trim_in: 0, trim_out: 10, included: false },
    ]);
  });

  it("absent durations count 60 s for role clips; absent segments count nothing", () => {
    const roles = { ...noRoles, opening: clip("A"), closing: clip("F"), landing: clip("L") };
    const pelda = roleSegments(resolveEditTemplate("pelda", "handcam"));
    expect(editBudget(handcam, roles, [])).toMatchObject({ interviewBudget: 120, landingLength: 10, skydiveBudget: 20 });
    // No landing segment: L = 0.
    expect(editBudget(pelda, roles, [])).toMatchObject({ interviewBudget: 120, landingLength: 0 });
  });

  it.each([
    // Spare 8 over 40 s of side footage: 6 s and 2 s; the pre clip keeps its end, the post clip its start.
    ["shares of 6 s and 2 s", 30, 10, 8, { trim_in: 24, trim_out: 30, included: true }, { trim_in: 0, trim_out: 2, included: true }],
    // A share below 2 s is not worth showing.
    ["a share below 2 s", 30, 5, 7, { trim_in: 24, trim_out: 30, included: true }, { trim_in: 0, trim_out: 1, included: false }],
    // No side footage at all: nothing to share, no division by zero.
    ["clips without durations", undefined, undefined, 8, { trim_in: 0, trim_out: 0, included: false }, { trim_in: 0, trim_out: 0, included: false }],
  ])("%s", (_name, preSecs, postSecs, spare, preTrim, postTrim) => {
    const pre = clip("P", { duration: preSecs });
    const post = clip("Q", { duration: postSecs });
    const plans = [jumpPlan(2, 59, { preClips: [pre], postClips: [post] })];
    const budget = { ...editBudget(handcam, noRoles, plans), spare };
    const trims = roleTrims({ mode: "handcam", segments: handcam, roles: noRoles, plans, budget, log: new AutoEditLog() });
    expect([entry(trims, pre), entry(trims, post)]).toEqual([preTrim, postTrim]);
    expect(entry(trims, plans[0].primary)).toEqual({ trim_in: 2, trim_out: 59, included: true });
  });
});

describe("landing window", () => {
  const outside = roleSegments(defaultTemplateForMode("outside"));
  const landingTrim = (landing: ImportedClip, segments = outside) => {
    const roles = { ...noRoles, landing };
    const log = new AutoEditLog();
    const trims = roleTrims({ mode: "outside", segments, roles, plans: [], budget: editBudget(segments, roles, []), log });
    return { trim: entry(trims, landing), lines: log.texts() };
  };

  it.each([
    ["the tail without a face", {}, { trim_in: 25, trim_out: 40 }],
    // Face 5–30: 2 to max(32, 17) = 32 is over L + 8 = 23 long, so 15 s centred on the best face.
    ["centred on the best face", { face_start_time: 5, face_end_time: 30, face_best_time: 20 }, { trim_in: 12.5, trim_out: 27.5 }],
    ["centred on the window without a best face", { face_start_time: 5, face_end_time: 30 }, { trim_in: 9.5, trim_out: 24.5 }],
    // A short face run still shows L seconds from 3 s before it.
    ["at least L from before the face", { face_start_time: 10, face_end_time: 12 }, { trim_in: 7, trim_out: 22 }],
    ["a face run ending before it starts is no face", { face_start_time: 12, face_end_time: 10 }, { trim_in: 25, trim_out: 40 }],
  ])("%s", (_name, face, expected) => {
    expect(landingTrim(clip("L", { duration: 40, ...face })).trim).toEqual({ ...expected, included: true });
  });

  it("says where the face anchored it", () => {
    expect(landingTrim(clip("L", { duration: 40, face_start_time: 5, face_end_time: 30, face_best_time: 20 })).lines).toEqual([
      "outside: landing window anchored on customer presence 12.5s–27.5s (face pass), not the clip tail",
    ]);
  });

  it("a template without a landing keeps the clip whole and out", () => {
    const pelda = roleSegments(resolveEditTemplate("pelda", "handcam"));
    expect(landingTrim(clip("L", { duration: 40 }), pelda).trim).toEqual({ trim_in: 0, trim_out: 40, included: false });
  });
});

describe("interview trims", () => {
  it("an interview candidate that needs review stays out at full length", () => {
    const opening = clip("A", { needs_review: true, duration: 90 });
    const log = new AutoEditLog();
    const roles = { ...noRoles, opening };
    const trims = roleTrims({ mode: "handcam", segments: handcam, roles, plans: [], budget: editBudget(handcam, roles, []), log });
    expect(entry(trims, opening)).toEqual({ trim_in: 0, trim_out: 90, included: false });
    expect(log.texts()).toEqual(["handcam: opening interview candidate A.mp4 needs review (probable jump) — excluded at full length"]);
  });
});

describe("background trims", () => {
  it.each([
    ["the dropzone's length when no segment sets one", "handicam-default", "handcam", 12, { pad: 12, leastIncluded: 2, noFaceFallback: "middle" }],
    ["the first background segment's length", "pelda", "handcam", 12, { pad: 20, leastIncluded: 2, noFaceFallback: "middle" }],
    ["a broken setting reads as 5, outside starts at the start", "outside-default", "outside", "soon", { pad: 5, leastIncluded: 2, noFaceFallback: "start" }],
    ["a 1 s setting needs only 1 s", "handicam-default", "handcam", 0.6, { pad: 1, leastIncluded: 1, noFaceFallback: "middle" }],
  ] as const)("%s", (_name, preset, mode, setting, expected) => {
    expect(backgroundLength(resolveEditTemplate(preset, mode), mode, setting)).toEqual(expected);
  });

  it("a clip that needs review is out; a clip too short to show is out", () => {
    const trims: TrimMap = new Map();
    const review = clip("R", { needs_review: true, duration: 30 });
    const short = clip("S", { duration: 1.5 });
    const fine = clip("B", { duration: 20 });
    sceneryTrims([review, short, fine], trims, { pad: 5, leastIncluded: 2, noFaceFallback: "middle" });
    expect([entry(trims, review), entry(trims, short), entry(trims, fine)]).toEqual([
      { trim_in: 0, trim_out: 30, included: false }, { trim_in: 0, trim_out: 1.5, included: false },
      { trim_in: 7.5, trim_out: 12.5, included: true },
    ]);
  });
});
