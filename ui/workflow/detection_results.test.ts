import { describe, expect, it } from "vitest";
import type { DetectionResult } from "../core/backend_records";
import type { ImportedClip } from "./imported_clip";
import {
  applyDetectionResults, isStaleSavedDetection, pickSkydiveClip, suggestJumpClip, type DetectionOutcome,
} from "./detection_results";

const NONE: DetectionResult = {
  detection_method: "none", exit_time: null, deploy_time: null, exit_confidence: 0, deploy_confidence: 0,
  suggested_trim_out: null, camera_opening_time: null, freefall_gyro_avg: null, freefall_accel_floor: null,
  freefall_drogue_impulse: false,
};
const telemetry = (changes: Partial<DetectionResult>): DetectionResult =>
  ({ ...NONE, detection_method: "accelerometer", exit_confidence: 0.9, deploy_confidence: 0.9, ...changes });
const clip = (name: string, changes: Partial<ImportedClip> = {}): ImportedClip =>
  ({ path: `/imports/card/${name}`, filename: name, ...changes });
const outcome = (name: string, result: DetectionResult | null): DetectionOutcome => ({ path: `/imports/card/${name}`, result });

describe("pickSkydiveClip", () => {
  const clips = [clip("a"), clip("b"), clip("c")];
  const jump = (exit: number, deploy: number, gyro: number, confidence = 0.9) =>
    telemetry({ exit_time: exit, deploy_time: deploy, freefall_gyro_avg: gyro, exit_confidence: confidence });

  it.each([
    ["the longer freefall beyond 5 s wins whatever the gyro", jump(10, 60, 2.0), jump(10, 66, 0.1), 1],
    ["within 5 s the higher gyro wins", jump(10, 60, 1.0), jump(10, 64, 1.1), 1],
    ["gyro within 0.05: the higher confidence wins", jump(10, 60, 1.0, 0.95), jump(10, 64, 1.04, 0.9), 0],
    ["equal measures keep the earlier outcome", jump(10, 60, 1.0), jump(10, 60, 1.0), 0],
    ["the camera's opening stands in for a missing opening", jump(10, 60, 1.0), telemetry({ exit_time: 10, camera_opening_time: 70 }), 1],
  ])("%s", (_, first, second, expected) => {
    expect(pickSkydiveClip(clips, [outcome("a", first), outcome("b", second)])).toBe(expected);
  });

  it("takes only telemetry results with an exit for role clips", () => {
    expect(pickSkydiveClip(clips, [
      outcome("a", null), outcome("b", { ...NONE, exit_time: 30 }), outcome("c", telemetry({ exit_time: null, deploy_time: 60 })),
      outcome("elsewhere", telemetry({ exit_time: 10, deploy_time: 60 })),
    ])).toBe(-1);
    expect(pickSkydiveClip(clips, [outcome("c", telemetry({ exit_time: 12 }))])).toBe(2);
  });
});

describe("applyDetectionResults on the jump clip", () => {
  const apply = (jump: ImportedClip, result: DetectionResult, mode: "handcam" | "outside" | "combi" = "handcam") =>
    applyDetectionResults([jump], [outcome("jump", result)], 0, true, mode)[0];
  const jumpClip = (changes: Partial<ImportedClip> = {}) =>
    clip("jump", { duration: 100, video_type: "skydive", trim_in: 0, trim_out: 100, needs_review: true, ...changes });

  it.each([
    ["exit confidence 0.3 is ignored", { exit_time: 40, exit_confidence: 0.3 }, {}, { exit_time: undefined, trim_in: 0 }],
    ["exit confidence 0.31 is used", { exit_time: 40, exit_confidence: 0.31 }, {},
      { exit_time: 40, detected_exit_time: 40, exit_confidence: 0.31, detected_exit_confidence: 0.31, trim_in: 32 }],
    ["an early exit trims from 0", { exit_time: 5 }, {}, { trim_in: 0 }],
    ["handcam: the camera's opening, trimmed to the clip", { deploy_time: 90, camera_opening_time: 95, suggested_trim_out: 99 },
      { camera_source: "handcam" }, { deploy_time: 95, detected_deploy_time: 95, camera_opening_time: 95, trim_out: 100 }],
    ["outside: never within 10 s of the exit", { exit_time: 62, deploy_time: 70, camera_opening_time: 70, suggested_trim_out: 90 },
      { camera_source: "outside" }, { deploy_time: 72, trim_out: 75 }],
    ["outside: 7.8 s before the camera's opening", { exit_time: 20, deploy_time: 60, camera_opening_time: 60, suggested_trim_out: 90 },
      { camera_source: "outside" }, { deploy_time: 52.2, trim_out: 55.2 }],
    ["without a confident opening the suggested end stands", { deploy_time: 60, deploy_confidence: 0.2, suggested_trim_out: 70 }, {},
      { deploy_time: undefined, trim_out: 70 }],
    ["without a suggested end the trim end stays", { deploy_time: 60 }, {}, { deploy_time: 60, trim_out: 100 }],
  ] as const)("%s", (_, result, changes, expected) => {
    const applied = apply(jumpClip(changes), telemetry(result));
    expect(applied).toMatchObject({ video_type: "skydive", detection_status: "complete", detection_algorithm_version: "gpmf-sensor-v2" });
    expect(applied.needs_review).toBeUndefined();
    for (const [key, value] of Object.entries(expected)) expect(applied[key as keyof ImportedClip]).toBe(value);
  });

  it("takes the source from the filming mode, and none in combi mode", () => {
    const result = telemetry({ exit_time: 20, deploy_time: 80, camera_opening_time: 60, suggested_trim_out: 90 });
    expect(apply(jumpClip(), result, "combi")).toMatchObject({ deploy_time: 80, trim_out: 83 });
    expect(apply(jumpClip(), result, "outside")).toMatchObject({ deploy_time: 52.2, trim_out: 55.2 });
    expect(apply(jumpClip(), result, "handcam")).toMatchObject({ deploy_time: 60, trim_out: 69 });
  });

  it("copies the freefall measures and leaves unrelated fields", () => {
    const applied = apply(jumpClip({ face_score: 2 }), telemetry({ freefall_gyro_avg: 1.4, freefall_accel_floor: 9.2 }));
    expect(applied).toMatchObject({ freefall_gyro_avg: 1.4, freefall_accel_floor: 9.2, face_score: 2 });
  });
});

describe("applyDetectionResults on the other clips", () => {
  const roles = (clips: ImportedClip[]) => clips.map((item) => item.video_type);
  const fourClips = (durations: number[], types: ImportedClip["video_type"][]) =>
    durations.map((duration, i) => clip(`c${i}`, { duration, video_type: types[i], trim_in: 1, trim_out: duration - 1 }));

  it("no jump found: a long positional skydive without telemetry becomes background for review", () => {
    const types = ["interview", "skydive", "background", "interview"] as const;
    const outcomes = [outcome("c1", NONE), outcome("c2", null)];
    const long = applyDetectionResults(fourClips([20, 75, 40, 20], [...types]), outcomes, -1, true);
    expect(roles(long)).toEqual(["interview", "background", "background", "interview"]);
    expect(long.map((item) => item.needs_review)).toEqual([undefined, true, undefined, undefined]);
    expect(long.map((item) => item.detection_status)).toEqual([undefined, "no_telemetry", "failed", undefined]);
    expect(long[1]).toMatchObject({ trim_in: 1, trim_out: 74 }); // positional trims stay

    const short = applyDetectionResults(fourClips([20, 50, 40, 20], [...types]), outcomes, -1, true);
    expect(short[1]).toMatchObject({ video_type: "background" });
    expect(short[1].needs_review).toBeUndefined();
  });

  it.each([
    [60, "landing"], [120, "interview"],
  ])("outside mode, jump third, %s s after the opening: the last clip stays %s", (after, last) => {
    const clips = fourClips([20, 40, 60 + after, 30], ["interview", "landing", "skydive", "interview"]);
    const applied = applyDetectionResults(clips, [outcome("c2", telemetry({ exit_time: 10, deploy_time: 60 }))], 2, true, "outside");
    expect(roles(applied)).toEqual(["interview", "landing", "skydive", last]);
    if (last === "landing") expect(applied[3]).toMatchObject({ trim_in: 0, trim_out: 30 });
  });

  it.each([
    ["handcam", ["interview", "skydive", "background", "background"]],
    ["outside", ["interview", "skydive", "background", "landing"]],
  ] as const)("without a QR customer in %s mode the roles follow the jump", (mode, expected) => {
    const clips = fourClips([20, 90, 40, 30], ["skydive", "skydive", "skydive", "skydive"]);
    const applied = applyDetectionResults(clips, [outcome("c1", telemetry({ exit_time: 10, deploy_time: 60 }))], 1, false, mode);
    expect(roles(applied)).toEqual(expected);
  });

  it("a second camera's confident jump also becomes a jump; a same-camera one does not", () => {
    const clips = [
      clip("hand", { duration: 90, video_type: "skydive", camera_source: "handcam" }),
      clip("out", { duration: 95, video_type: "skydive", camera_source: "outside" }),
      clip("same", { duration: 95, video_type: "skydive", camera_source: "handcam" }),
    ];
    const outcomes = [
      outcome("hand", telemetry({ exit_time: 10, deploy_time: 60 })),
      outcome("out", telemetry({ exit_time: 12, deploy_time: 62 })),
      outcome("same", telemetry({ exit_time: 12, deploy_time: 62, camera_opening_time: 64 })),
    ];
    const applied = applyDetectionResults(clips, outcomes, 0, true, "combi");
    expect(roles(applied)).toEqual(["skydive", "skydive", "background"]);
    expect(applied[1]).toMatchObject({ exit_time: 12, trim_in: 4 });
    // The opening is kept on a clip that is not the jump, for the other camera's rescue.
    expect(applied[2].camera_opening_time).toBe(64);
  });
});

describe("suggestJumpClip", () => {
  const review = (name: string, duration: number) => clip(name, { duration, needs_review: true, video_type: "background" });
  const interview = clip("talk", { duration: 900, video_type: "interview" });

  it.each([
    ["a clip twice as long as every other non-interview", [review("long", 300), review("short", 120), interview], "long"],
    ["none twice as long", [review("long", 300), review("short", 200), interview], undefined],
    ["the only clip for review", [review("only", 50), clip("x", { duration: 400 })], "only"],
    ["a jump already typed", [review("long", 300), clip("j", { video_type: "skydive" })], undefined],
    ["nothing for review", [clip("a", { duration: 300 })], undefined],
    ["of two clips for review, the one twice the other", [review("a", 300), review("b", 150)], "a"],
  ])("%s", (_, clips, expected) => {
    expect(suggestJumpClip(clips)?.filename).toBe(expected);
  });
});

describe("isStaleSavedDetection", () => {
  const fresh = clip("j", { detection_algorithm_version: "gpmf-sensor-v2", video_type: "background" });
  it.each([
    ["an older version with an exit", { detection_algorithm_version: "gpmf-sensor-v1", exit_time: 30 }, fresh, true],
    ["no version, a skydive", { video_type: "skydive" }, fresh, true],
    ["no version, no exit, not a skydive", { video_type: "background" }, fresh, false],
    ["no version, the fresh clip a jump", {}, { ...fresh, exit_time: 20 }, true],
    ["the same version", { detection_algorithm_version: "gpmf-sensor-v2", exit_time: 30 }, fresh, false],
    ["a fresh clip of another version", { exit_time: 30 }, { ...fresh, detection_algorithm_version: undefined }, false],
  ] as const)("%s", (_, saved, freshClip, stale) => {
    expect(isStaleSavedDetection(clip("j", saved), freshClip)).toBe(stale);
  });
});
