// Whole automatic edits over small clip sets, worked out by hand. The track
// drops at 45 s after a 12 s build-up unless a case says otherwise.
import { describe, expect, it } from "vitest";
import type { ImportedClip } from "../workflow/imported_clip";
import { clip, customer, cutOf, finished, runPlan } from "./testing/edit_fixtures";

const handcamJump = (): ImportedClip[] => [
  clip("A", { video_type: "interview", duration: 20, order: 0 }),
  clip("B", { video_type: "background", duration: 30, order: 1 }),
  clip("C", { video_type: "skydive", duration: 120, exit_time: 20, deploy_time: 75, order: 2 }),
  clip("D", { video_type: "background", duration: 40, order: 3, face_start_time: 10, face_end_time: 14 }),
  clip("E", { video_type: "landing", duration: 30, order: 4 }),
  clip("F", { video_type: "interview", duration: 15, order: 5 }),
];

describe("handcam only", () => {
  it("cuts interview, backgrounds around the jump, landing tail and closing interview", () => {
    const { clips, summary, musicSync, log } = finished(runPlan({ clips: handcamJump(), mode: "handcam" }));
    // Jump: lead-in min(12, 20, 8) = 8 → 12; canopy min(9, 120 − 75) = 9 → 84.
    // B: 5 s from the middle of its inner 28 s (+1 s edge guard); D: face 9–13 inner, padded 5 → 4–18, +1.
    // Landing: last L = min(10, 30) = 10 s.
    expect(cutOf(clips)).toEqual([
      "A interview 0-20 in", "B background 12.5-17.5 in", "C skydive 12-84 in",
      "D background 5-19 in", "E landing 20-30 in", "F interview 0-15 in",
    ]);
    // Exit at 20 + 5 + 8 = 33; the music starts 45 − 33 = 12 s into the track.
    // Total 20 + 5 + 72 + 14 + 10 + 15 = 136; fade 3 s before the closing 15 s.
    expect(summary).toEqual({
      interview_duration: 35, pre_exit_duration: 8, freefall_duration: 72, canopy_duration: 9, landing_duration: 10,
      total_duration: 136, music_start_offset: 12, clip_count: 6, freefall_clip_count: 1, drop_lands_at: 33,
    });
    expect(musicSync).toEqual({ music_start_offset: 12, fade_out_at: 118, drop_lands_at: 33, total_duration: 136 });
    expect(log.texts("both")).toEqual([
      "Track: Skyline, drop_time=45.0s, buildup_start=33.0s",
      "exitMomentInEdit=33.0s, musicStartOffset=12.0s",
      "interviewBudget=35.0s, preExitDuration=8.0s",
      "exitTime=20.0s, deployTime=75.0s in primary clip (1 skydive segment)",
      "Included clips: A.mp4(interview,20.0s), B.mp4(background,5.0s), C.mp4(skydive,72.0s), " +
        "D.mp4(background,14.0s), E.mp4(landing,10.0s), F.mp4(interview,15.0s)",
      "Total: 136.0s, 6 clips (mode=handcam, template=handicam-default)",
    ]);
    expect(log.texts("log")).toEqual(["autoEdit: mode=handcam template=handicam-default intercut=false"]);
  });

  it("stops without an edit when no clip can be the jump", () => {
    const outcome = runPlan({
      clips: [clip("B", { video_type: "background", duration: 30 }), clip("C", { video_type: "canopy", duration: 30 })],
      mode: "handcam",
    });
    expect(outcome.done).toBe(false);
    expect(outcome.log.texts("console")).toEqual([
      "handcam: skydive segment 3 (any) skipped — no positive-evidence jump available in its pool",
      "No skydive clips found; waiting for operator clip selection",
    ]);
  });
});

describe("music whose drop cannot reach the exit", () => {
  it.each([
    // Build-up 6: lead-in 6, jump 14–84; exit at 20 + 5 + 6 = 31, the drop at 10 is 21 s too early.
    ["a short build-up", { name: "Early", drop_time: 10, buildup_start: 4 }, "C skydive 14-84 in", 31, -21, 116],
    // A drop ahead of its build-up has no lead-in at all: the cut starts on the exit, never after it.
    ["a drop before its build-up", { name: "Odd", drop_time: 10, buildup_start: 15 }, "C skydive 20-84 in", 25, -15, 110],
  ])("%s", (_name, track, jumpCut, dropLandsAt, offset, fadeOutAt) => {
    const { clips, musicSync } = finished(runPlan({ clips: handcamJump(), mode: "handcam", track }));
    expect(cutOf(clips)[2]).toBe(jumpCut);
    expect(musicSync).toMatchObject({ drop_lands_at: dropLandsAt, music_start_offset: offset, fade_out_at: fadeOutAt });
  });
});

describe("outside only", () => {
  it("keeps the landing around the customer and takes backgrounds from their start", () => {
    const { clips, summary, musicSync, log } = finished(runPlan({
      mode: "outside",
      clips: [
        clip("I", { video_type: "interview", duration: 25, order: 0 }),
        clip("J", { video_type: "skydive", duration: 90, exit_time: 30, deploy_time: 70, order: 1 }),
        clip("L", { video_type: "landing", duration: 50, order: 2, face_start_time: 20, face_end_time: 35, face_best_time: 28 }),
        clip("B", { video_type: "background", duration: 12, order: 3 }),
      ],
    }));
    // Landing L = min(15, 50); face window 17 to max(37, 32) = 37 stays (20 s is within L + 8).
    // Background: no face in outside mode → the first 5 s of the inner clip, 1–6.
    expect(cutOf(clips)).toEqual([
      "I interview 0-25 in", "J skydive 22-73 in", "B background 1-6 in", "L landing 17-37 in",
    ]);
    // Total 25 + 51 + 5 + 20 = 101; exit at 25 + 8; the edit ends on the landing, so fade at 101 − 20 − 3.
    expect(summary).toMatchObject({ interview_duration: 25, freefall_duration: 51, canopy_duration: 3, landing_duration: 20, total_duration: 101 });
    expect(musicSync).toEqual({ music_start_offset: 12, fade_out_at: 78, drop_lands_at: 33, total_duration: 101 });
    expect(log.texts("console")).toContain("outside: landing window anchored on customer presence 17.0s–37.0s (face pass), not the clip tail");
  });
});

describe("combi with two cameras", () => {
  const card = (batch: string, source: "handcam" | "outside", minute: number) =>
    ({ import_batch: batch, camera_source: source, created_at: `2026-05-01T10:${String(minute).padStart(2, "0")}:00Z` });
  const clips = () => [
    clip("H1", { video_type: "background", duration: 20, order: 0, ...card("h", "handcam", 0) }),
    clip("H2", { video_type: "skydive", duration: 100, exit_time: 10, deploy_time: 60, order: 1, ...card("h", "handcam", 5) }),
    clip("H3", {
      video_type: "canopy", duration: 40, order: 2, ...card("h", "handcam", 10),
      speech_windows: [{ start: 10, end: 14, score: 0.9, mean_rms: 0.1 }],
    }),
    clip("O1", { video_type: "interview", duration: 30, order: 0, ...card("o", "outside", 0) }),
    clip("O2", { video_type: "skydive", duration: 90, exit_time: 20, deploy_time: 75, order: 1, ...card("o", "outside", 4) }),
    clip("O3", { video_type: "landing", duration: 30, order: 2, ...card("o", "outside", 12) }),
    clip("O4", { video_type: "interview", duration: 20, order: 3, ...card("o", "outside", 15) }),
  ];

  it("intercuts the freefall and puts the talking canopy clip after the jump", () => {
    const { clips: cut, summary, musicSync, log } = finished(runPlan({ clips: clips(), mode: "combi" }));
    // Handcam jump 10–69 (no lead-in: the outside camera leads in), outside jump 12–78.
    // Canopy: 12 s centred on the talk 10–14 → 6–18. Landing: last 15 s.
    expect(cutOf(cut)).toEqual([
      "O1 interview 0-30 in", "H1 background 7.5-12.5 in", "H2 skydive 10-69 in", "O2 skydive 12-78 in",
      "H3 canopy 6-18 in", "O3 landing 15-30 in", "O4 interview 0-20 in",
    ]);
    // Intercut of a 50 s shared freefall: 8 s outside lead-in, 11 slices, 25 s handcam + 38 s outside.
    // Exit at 30 + 5 + 8 = 43; total 30 + 5 + 25 + 38 + 12 + 15 + 20 = 145; fade at 145 − 20 − 3.
    expect(summary).toMatchObject({
      interview_duration: 50, pre_exit_duration: 8, freefall_duration: 63, canopy_duration: 12,
      landing_duration: 15, total_duration: 145, music_start_offset: 2, clip_count: 7, freefall_clip_count: 2, drop_lands_at: 43,
    });
    expect(summary.intercut_slices).toHaveLength(11);
    expect(summary.intercut_slices!.slice(0, 3)).toEqual([
      { source: "outside", path: "/cards/O2.mp4", trim_in: 12, trim_out: 25 },
      { source: "handcam", path: "/cards/H2.mp4", trim_in: 10, trim_out: 15 },
      { source: "outside", path: "/cards/O2.mp4", trim_in: 25, trim_out: 30 },
    ]);
    expect(musicSync).toEqual({ music_start_offset: 2, fade_out_at: 122, drop_lands_at: 43, total_duration: 145 });
    expect(log.texts("console")).toEqual([
      "combi intercut: 11 cuts across both cameras — 63s jump block (25s handicam / 38s outside)",
      "combi: canopy segment 6 (handcam) under-filled — 1/3 post-jump clip(s) available in its pool",
      "combi: canopy clip H3.mp4 placed on detected talking 10.0–14.0s (score 0.90) → trim 6.0–18.0s",
    ]);
  });

  it("a background filmed after the jump has no segment in this template and leaves the cut", () => {
    const late = clip("O5", { video_type: "background", duration: 20, order: 4, ...card("o", "outside", 20) });
    const { clips: cut, log } = finished(runPlan({ clips: [...clips(), late], mode: "combi" }));
    expect(cutOf(cut).slice(-2)).toEqual(["O4 interview 0-20 in", "O5 background 7.5-12.5 out"]);
    expect(log.texts("console")).toContain("combi: background clip O5.mp4 has no matching background segment — excluded");
  });

  it("falls back to the two jumps one after the other when a camera's exit is missing", () => {
    const withoutExit = clips().map((c) => (c.filename === "O2.mp4" ? { ...c, exit_time: undefined } : c));
    const { summary, log } = finished(runPlan({ clips: withoutExit, mode: "combi" }));
    expect(summary.intercut_slices).toBeUndefined();
    expect(log.lines.filter((line) => line.text.startsWith("combi intercut"))).toEqual([
      { channel: "log", level: "warn", text: "combi intercut: no dual-pool plans (handcam/outside jump missing or shared) — sequential fallback" },
    ]);
  });
});

describe("a customer with interview and landing clips", () => {
  const own = { customer: customer("c1") };
  const clips = () => [
    clip("other", { customer: customer("c2"), video_type: "skydive", duration: 80, trim_in: 1, trim_out: 2, order: 9 }),
    clip("intro_dz", { ...own, video_type: "intro", duration: 5 }),
    clip("A", { ...own, video_type: "interview", duration: 25, order: 0 }),
    clip("P", { ...own, video_type: "skydive", duration: 30, order: 1 }),
    clip("J", { ...own, video_type: "skydive", duration: 70, exit_time: 10, deploy_time: 50, order: 2 }),
    clip("Q", { ...own, video_type: "skydive", duration: 10, order: 3 }),
    clip("E", { ...own, video_type: "landing", duration: 40, order: 4, face_start_time: 5, face_end_time: 30, face_best_time: 20 }),
    clip("T", { ...own, video_type: "interview", duration: 8, order: 5 }),
    clip("F", { ...own, video_type: "interview", duration: 12, order: 6 }),
  ];

  it("cuts only that customer's clips, with the short interview leading into the closing one", () => {
    const before = clips();
    const { clips: after, summary, musicSync, log } = finished(runPlan({ clips: before, mode: "handcam", customerId: "c1" }));
    // I = 25 + 8 + 12 = 45, L = 10 → S = max(20, 20) = 20 < jump 57: no spare, side clips out at full length.
    // Landing: face window 2–32 is longer than 10 + 8 → 10 s centred on the best face at 20.
    expect(cutOf(after.slice(2))).toEqual([
      "A interview 0-25 in", "P skydive 0-30 out", "J skydive 2-59 in", "Q skydive 0-10 out",
      "E landing 15-25 in", "T interview 0-8 in", "F interview 0-12 in",
    ]);
    expect(after[0]).toBe(before[0]);
    expect(after[1]).toEqual({ ...before[1], included: false });
    // Exit at 25 + 8; total 25 + 57 + 10 + 8 + 12 = 112; the closing block is T and F together.
    expect(summary).toMatchObject({ interview_duration: 45, freefall_duration: 57, landing_duration: 10, total_duration: 112, clip_count: 5 });
    expect(musicSync).toEqual({ music_start_offset: 12, fade_out_at: 89, drop_lands_at: 33, total_duration: 112 });
    expect(log.texts("both")).toContain(
      "Included clips: A.mp4(interview,25.0s), J.mp4(skydive,57.0s), E.mp4(landing,10.0s), T.mp4(interview,8.0s), F.mp4(interview,12.0s)");
  });
});

describe("a clip set too short for the template's budget", () => {
  it("gives the jump's side clips the spare time by their share of the footage", () => {
    const { clips, summary } = finished(runPlan({
      mode: "handcam",
      clips: [
        clip("P", { video_type: "skydive", duration: 30, order: 0 }),
        clip("J", { video_type: "skydive", duration: 70, exit_time: 10, deploy_time: 50, order: 1 }),
        clip("Q", { video_type: "skydive", duration: 10, order: 2 }),
        clip("E", { video_type: "landing", duration: 20, order: 3 }),
      ],
    }));
    // S = 75 − 0 − 10 = 65, jump 57, spare 8 over 40 s of side footage: P keeps its last 6 s, Q its first 2 s.
    expect(cutOf(clips)).toEqual(["P skydive 24-30 in", "J skydive 2-59 in", "Q skydive 0-2 in", "E landing 10-20 in"]);
    expect(summary).toMatchObject({ freefall_duration: 65, total_duration: 75, drop_lands_at: 14, freefall_clip_count: 3 });
  });
});

describe("a preset with many background segments and two canopy segments", () => {
  it("plays every before-jump background at the first segment and reports the empty canopy segment", () => {
    const { clips, summary, log } = finished(runPlan({
      mode: "handcam", template: "pelda",
      clips: [
        clip("B1", { video_type: "background", duration: 40, order: 0 }),
        clip("B2", { video_type: "background", duration: 30, order: 1 }),
        clip("J", { video_type: "skydive", duration: 100, exit_time: 20, deploy_time: 60, order: 2 }),
        clip("C1", { video_type: "canopy", duration: 30, order: 3 }),
        clip("F", { video_type: "interview", duration: 10, order: 4 }),
      ],
    }));
    // Backgrounds 20 s (the first background segment's length) from the middle; canopy 10 s from the start.
    expect(cutOf(clips)).toEqual([
      "B1 background 10-30 in", "B2 background 5-25 in", "J skydive 12-75 in", "C1 canopy 0-10 in", "F interview 0-10 in",
    ]);
    // Canopy: the jump's 15 s after the opening plus the 10 s clip.
    expect(summary).toMatchObject({ canopy_duration: 25, total_duration: 123, drop_lands_at: 48, music_start_offset: -3 });
    expect(log.texts("console")).toEqual([
      'Template "pelda-handicam" directives degraded: segment 1 (interview): duration ignored — interview uses natural/detected ' +
        "length in Phase A; segment 1 (interview): voice mute degrades to voice kept (Phase C); segment 12 (interview_end): voice " +
        "mute degrades to voice kept (Phase C)",
      "handcam: canopy segment 11 (any) skipped — 0/1 post-jump clip(s) available in its pool",
    ]);
  });
});
