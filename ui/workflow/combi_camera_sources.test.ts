import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Customer } from "../core/backend_records";
import { fakeBackend } from "../core/testing/fake_backend";
import { combiCameraSources } from "./combi_camera_sources";
import type { ImportedClip } from "./imported_clip";

const customer = (id: string): Customer => ({ id, name: id, email: "", jump_date: "", qr_code: "", video_status: "" });
const C = customer("c1");

/** `count` clips of customer C on one card; `changes` apply to the first. */
const card = (name: string, count: number, changes: Partial<ImportedClip> = {}): ImportedClip[] =>
  Array.from({ length: count }, (_, i) => ({
    path: `/imports/${name}/GX0100${10 + i}.MP4`, filename: `GX0100${10 + i}.MP4`, duration: 40,
    safe_copy_dir: `/imports/${name}`, customer: C, ...(i === 0 ? changes : {}),
  }));
const sources = (clips: ImportedClip[] | null) => clips?.map((clip) => clip.camera_source);
const logLines = () => fakeBackend.callsOf("log_frontend").map((args) => args.message as string);

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("which card is the handcam", () => {
  it("is the card with the fewest clips", () => {
    const clips = combiCameraSources([...card("a", 12), ...card("b", 3)], "c1");
    expect(sources(clips)).toEqual([...Array(12).fill("outside"), ...Array(3).fill("handcam")]);
    expect(logLines()).toContain("combi cameras (per-card, 2 cards): handcam=3clips/gyro=—, outside=12clips/—");
  });

  it("between equal cards, is the one that spun more in freefall", () => {
    const clips = combiCameraSources([...card("a", 5, { freefall_gyro_avg: 0.4 }), ...card("b", 5, { freefall_gyro_avg: 1.6 })], "c1");
    expect(sources(clips)).toEqual([...Array(5).fill("outside"), ...Array(5).fill("handcam")]);
    expect(logLines()).toContain("combi cameras (per-card, 2 cards): handcam=5clips/gyro=1.60, outside=5clips/0.40");
  });

  const steady = { video_type: "skydive" as const, freefall_gyro_avg: 0.3, freefall_accel_floor: 5 };
  const spinning = { video_type: "skydive" as const, freefall_gyro_avg: 1.6, freefall_accel_floor: 5 };
  it.each([
    ["a steady freefall on the smaller card makes it the outside camera", card("a", 12), card("b", 3, steady), "a"],
    ["a spinning freefall on the bigger card makes it the handcam", card("a", 12, spinning), card("b", 3), "a"],
    ["a spinning freefall wins over a steady one", card("a", 2, steady), card("b", 6, spinning), "b"],
    ["two steady cards fall back to the clip count", card("a", 12, steady), card("b", 3, steady), "b"],
  ])("%s", (_, a, b, handcam) => {
    const clips = combiCameraSources([...a, ...b], "c1")!;
    const expected = [...a.map(() => (handcam === "a" ? "handcam" : "outside")), ...b.map(() => (handcam === "b" ? "handcam" : "outside"))];
    expect(sources(clips)).toEqual(expected);
  });

  it("falls back to the batch as the card, and needs two cards", () => {
    const byBatch = (batch: string, n: number) => card(batch, n).map(({ safe_copy_dir: _, ...clip }) => ({ ...clip, import_batch: batch }));
    expect(sources(combiCameraSources([...byBatch("b1", 2), ...byBatch("b2", 1)], "c1"))).toEqual(["outside", "outside", "handcam"]);
    const unknownCards = card("a", 2).map(({ safe_copy_dir: _, ...clip }) => clip);
    expect(combiCameraSources([...unknownCards, ...unknownCards.map((clip) => ({ ...clip, path: `${clip.path}.2` }))], "c1")).toBeNull();
    expect(combiCameraSources(card("a", 4), "c1")).toBeNull();
  });

  it("leaves other customers' clips and branding clips alone", () => {
    const other = card("z", 1).map((clip) => ({ ...clip, customer: customer("c2") }));
    const intro: ImportedClip = { path: "/data/intros/intro_0123.mp4", video_type: "intro", customer: C, safe_copy_dir: "/data/intros" };
    const clips = combiCameraSources([...card("a", 2), ...card("b", 1), ...other, intro], "c1")!;
    expect(sources(clips)).toEqual(["outside", "outside", "handcam", undefined, undefined]);
  });
});

describe("jump openings follow the camera", () => {
  const jump = (exit: number | undefined, duration = 100) => ({
    video_type: "skydive" as const, camera_source: "handcam" as const, camera_opening_time: 60, exit_time: exit,
    deploy_time: 60, trim_out: 69, duration,
  });

  it.each([
    [20, 100, 52.2, 55.2], [45, 100, 55, 58], [20, 54, 52.2, 54],
  ])("an outside jump with exit %s and length %s opens at %s and ends at %s", (exit, duration, opening, end) => {
    // The jump sits on the bigger card, which becomes the outside camera.
    const clips = combiCameraSources([...card("a", 3, jump(exit, duration)), ...card("b", 1)], "c1")!;
    expect(clips[0]).toMatchObject({ camera_source: "outside", deploy_time: opening, detected_deploy_time: opening, trim_out: end });
  });

  it("logs a changed jump end on the [FP] channel", () => {
    combiCameraSources([...card("a", 3, jump(20)), ...card("b", 1)], "c1");
    expect(logLines()).toContain("[FP] assignCombiCameraSources GX010010.MP4 (outside): trim_out 69→55.2");
  });
});

describe("the other camera's jump from its partner's freefall", () => {
  // Handcam card (1 clip) holds the detected jump; the outside card (3 clips) has none.
  const partner = (exit: number, deploy: number) =>
    card("hand", 1, { video_type: "skydive", exit_time: exit, deploy_time: deploy });
  const outside = (opening: number, duration = 120) =>
    card("out", 3, { video_type: "background", camera_opening_time: opening, duration });

  it("derives exit and opening on the longest outside clip", () => {
    const clips = combiCameraSources([...partner(20, 65), ...outside(80)], "c1")!;
    const rescued = clips.find((clip) => clip.camera_opening_time === 80)!;
    // Opening 80 − 7.8 = 72.2, exit 72.2 − 45 = 27.2.
    expect(rescued).toMatchObject({
      video_type: "skydive", deploy_time: 72.2, detected_deploy_time: 72.2,
      exit_confidence: 0.4, deploy_confidence: 0.4, trim_out: 75.2,
    });
    for (const [key, value] of [["exit_time", 27.2], ["detected_exit_time", 27.2], ["trim_in", 19.2]] as const) {
      expect(rescued[key]).toBeCloseTo(value, 9);
    }
    expect(logLines()).toContain(
      "combi cross-camera rescue: GX010010.MP4 (outside) → skydive, exit 27.2s derived from partner freefall 45.0s (opening 72.2s)");
  });

  it.each([
    ["a freefall of exactly 5 s", partner(20, 25), outside(80)],
    ["an opening below 40 % of the freefall", partner(20, 70), outside(19.9)],
    ["a candidate shorter than the freefall", partner(20, 70), outside(80, 49)],
  ])("does not rescue with %s", (_, hand, out) => {
    const clips = combiCameraSources([...hand, ...out], "c1")!;
    expect(clips.filter((clip) => clip.video_type === "skydive")).toHaveLength(1);
  });
});
