import { afterEach, describe, expect, it, vi } from "vitest";
import { analyzeClipFace, setFaceAnalyzer } from "./clip_face";
import { createFaceAnalyzer, nextFrameTimestamp, sampleSchedule, type FaceBox, type FaceDetector } from "./face_analyzer";

// A player that answers loads and seeks the way the test says.
class FakePlayer extends EventTarget {
  duration = Number.NaN;
  videoWidth = 1000;
  videoHeight = 500;
  readyState = 4;
  released = false;
  private time = 0;
  constructor(
    private readonly behaviour: {
      load?: "ok" | "error" | "never";
      duration?: number;
      seek?: (t: number) => "ok" | "error" | "never";
    },
  ) {
    super();
  }
  set src(_url: string) {
    const load = this.behaviour.load ?? "ok";
    if (load === "never") return;
    queueMicrotask(() => {
      if (load === "ok") this.duration = this.behaviour.duration ?? Number.NaN;
      this.dispatchEvent(new Event(load === "ok" ? "loadedmetadata" : "error"));
    });
  }
  get currentTime() {
    return this.time;
  }
  set currentTime(t: number) {
    this.time = t;
    const outcome = this.behaviour.seek?.(t) ?? "ok";
    if (outcome !== "never") queueMicrotask(() => this.dispatchEvent(new Event(outcome === "ok" ? "seeked" : "error")));
  }
  removeAttribute(name: string) {
    if (name === "src") this.released = true;
  }
  load() {}
}

// Faces by frame time: one box list per seeked time.
function fakeDetector(facesAt: (t: number) => FaceBox[]) {
  const stamps: number[] = [];
  const seen: number[] = [];
  const detector: FaceDetector = {
    detectForVideo(frame, timestampMs) {
      const { currentTime } = frame as HTMLVideoElement;
      stamps.push(timestampMs);
      seen.push(currentTime);
      return { detections: facesAt(currentTime).map((boundingBox) => ({ boundingBox })) };
    },
  };
  return { detector, stamps, seen };
}

function analyzerWith(player: FakePlayer, detector: FaceDetector) {
  return createFaceAnalyzer(
    { loadTimeoutMs: 30, seekTimeoutMs: 30 },
    {
      createDetector: async () => detector,
      createVideo: () => player as unknown as HTMLVideoElement,
      urlFor: (path) => `asset://${path}`,
      frameSampler: (video) => () => video,
    },
  );
}

const round = (values: number[]) => values.map((v) => Number(v.toFixed(6)));

afterEach(() => setFaceAnalyzer(undefined));

describe("sampleSchedule", () => {
  it.each([
    [12, 0.75, 16, 0.375, 11.625],
    [60, 2.5, 24, 1.25, 58.75],
    [0.5, 0.75, 1, 0.375, 0.375],
  ])("a %s s clip steps %s s with %s samples from %s to %s", (duration, step, count, first, last) => {
    const schedule = sampleSchedule(duration, 0.75, 24);
    expect(schedule.step).toBe(step);
    expect(schedule.times).toHaveLength(count);
    expect(round([schedule.times[0], schedule.times.at(-1)!])).toEqual([first, last]);
  });
});

describe("analyzeClip", () => {
  it("measures the largest face of each sampled frame and releases the file", async () => {
    const player = new FakePlayer({ duration: 12 });
    const { detector, seen } = fakeDetector((t) =>
      t < 6
        ? [
            { originX: 0, originY: 0, width: 50, height: 50 },
            { originX: 700, originY: 0, width: 100, height: 100 },
          ]
        : [],
    );
    const { samples, intervalSeconds } = await analyzerWith(player, detector).analyzeClip("/v/clip.mp4", 0);
    expect(intervalSeconds).toBe(0.75);
    expect(samples).toHaveLength(16);
    expect(round(seen)).toEqual(round(samples.map((s) => s.t)));
    expect(samples[0]).toEqual({ t: 0.375, faceArea: 0.02, faceCenterX: 0.75 });
    expect(samples.at(-1)).toEqual({ t: 11.625, faceArea: 0, faceCenterX: 0.5 });
    expect(player.released).toBe(true);
  });

  it("clamps the centre of a box past the frame's edge, and a frame without size has no face", async () => {
    const edge = await analyzerWith(
      new FakePlayer({ duration: 1 }),
      fakeDetector(() => [{ originX: 950, originY: 0, width: 200, height: 100 }]).detector,
    ).analyzeClip("/v/a.mp4", 0);
    expect(edge.samples[0].faceCenterX).toBe(1);
    const sizeless = new FakePlayer({ duration: 1 });
    sizeless.videoWidth = 0;
    const none = await analyzerWith(sizeless, fakeDetector(() => [{ originX: 1, originY: 1, width: 9, height: 9 }]).detector)
      .analyzeClip("/v/a.mp4", 0);
    expect(none.samples).toEqual([{ t: 0.375, faceArea: 0, faceCenterX: 0.5 }]);
  });

  it.each([
    ["a load that times out", { load: "never" as const }, 0],
    ["a load error", { load: "error" as const }, 12],
    ["no duration and no fallback", { load: "ok" as const }, 0],
  ])("gives no samples for %s", async (_name, behaviour, fallback) => {
    const player = new FakePlayer(behaviour);
    const result = await analyzerWith(player, fakeDetector(() => []).detector).analyzeClip("/v/a.mp4", fallback);
    expect(result).toEqual({ samples: [], intervalSeconds: 0.75 });
    expect(player.released).toBe(true);
  });

  it("uses the fallback duration and skips frames whose seek fails or hangs", async () => {
    const player = new FakePlayer({ seek: (t) => (t < 1 ? "error" : t < 2 ? "never" : "ok") });
    const { samples } = await analyzerWith(player, fakeDetector(() => []).detector).analyzeClip("/v/a.mp4", 3);
    expect(round(samples.map((s) => s.t))).toEqual([2.625]);
  });

  it("gives every frame of two clips sampled at once a later time stamp", async () => {
    const { detector, stamps } = fakeDetector(() => []);
    const analyzer = createFaceAnalyzer(
      {},
      {
        createDetector: async () => detector,
        createVideo: () => new FakePlayer({ duration: 6 }) as unknown as HTMLVideoElement,
        urlFor: (p) => p,
      },
    );
    await Promise.all([analyzer.analyzeClip("/a.mp4", 0), analyzer.analyzeClip("/b.mp4", 0)]);
    expect(stamps).toHaveLength(16);
    for (let i = 1; i < stamps.length; i++) expect(stamps[i]).toBeGreaterThan(stamps[i - 1]);
    const later = nextFrameTimestamp(0);
    expect(later).toBe(stamps.at(-1)! + 1);
  });
});

describe("analyzeClipFace", () => {
  const withSamples = (samples: { t: number; faceArea: number; faceCenterX: number }[], intervalSeconds = 0.75) =>
    setFaceAnalyzer({ analyzeClip: async () => ({ samples, intervalSeconds }) });

  it("records the best segment and its highlight as face-v3 fields", async () => {
    // 60 s sampled every 2.5 s: a 5 s gap still joins, so one 40 s segment.
    withSamples(
      [10, 15, 20, 25, 30, 35, 40, 45, 50].map((t) => ({ t, faceArea: t >= 35 ? 0.04 : 0.01, faceCenterX: 0.6 })),
      2.5,
    );
    const fields = await analyzeClipFace({ path: "/v/a.mp4", duration: 60 });
    expect(fields).toMatchObject({
      face_start_time: 10,
      face_end_time: 50,
      face_highlight_start: 20,
      face_analysis_version: "face-v3",
    });
    expect(fields!.face_center_x).toBeCloseTo(0.6);
    expect(fields!.face_best_time).toBeGreaterThan(30);
  });

  it("leaves out the highlight when the face fits in one window", async () => {
    withSamples([{ t: 3, faceArea: 0.5, faceCenterX: 0.5 }]);
    const fields = await analyzeClipFace({ path: "/v/a.mp4" });
    expect(fields).not.toHaveProperty("face_highlight_start");
    expect(fields).toMatchObject({ face_best_time: 3, face_start_time: 3, face_end_time: 3 });
  });

  it.each([
    ["no path", "", []],
    ["no samples", "/v/a.mp4", []],
    ["only tiny faces", "/v/a.mp4", [{ t: 1, faceArea: 0.001, faceCenterX: 0.5 }]],
  ])("is none with %s", async (_name, path, samples) => {
    withSamples(samples);
    expect(await analyzeClipFace({ path })).toBeNull();
  });

  it("is none with a warning when the analysis fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    setFaceAnalyzer({ analyzeClip: () => Promise.reject(new Error("no detector")) });
    expect(await analyzeClipFace({ path: "/v/a.mp4" })).toBeNull();
    expect(warn).toHaveBeenCalledWith("[FaceAnalysis] Analysis failed for /v/a.mp4 — middle-portion fallback:", expect.any(Error));
    warn.mockRestore();
  });
});
