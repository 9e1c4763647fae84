import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { analyzeClipFace, setFaceAnalyzer } from "./clip_face";
import { createFaceAnalyzer, nextFrameTimestamp, sampleSchedule, type FaceBox, type FaceDetector } from "./face_analyzer";

// How a seeked frame reaches the player: shown `afterMs` after `seeked`, with
// frame callbacks reporting `mediaTime`, or never.
type FrameArrival = { afterMs: number; mediaTime: number } | "never";

// A player that answers loads and seeks the way the test says. `shown` is
// the time of the frame a read of the player sees.
class FakePlayer extends EventTarget {
  duration = Number.NaN;
  videoWidth = 1000;
  videoHeight = 500;
  readyState = 4;
  released = false;
  shown = Number.NaN;
  frameRequests = 0;
  private time = 0;
  private frameCallbacks = new Map<number, (now: number, frame: { mediaTime: number }) => void>();
  constructor(
    private readonly behaviour: {
      load?: "ok" | "error" | "never";
      duration?: number;
      seek?: (t: number) => "ok" | "error" | "never";
      /** Without it a seek shows its frame at once. */
      frame?: (t: number) => FrameArrival;
      /** The ready state from a seek until its frame is shown. */
      readyBeforeFrame?: number;
      /** A frame of this time from loading, reported just after the first seek starts. */
      staleFrame?: number;
    } = {},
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
    const first = this.time === 0;
    this.time = t;
    const outcome = this.behaviour.seek?.(t) ?? "ok";
    const arrival = this.behaviour.frame?.(t);
    if (arrival === undefined) this.shown = t;
    else this.readyState = this.behaviour.readyBeforeFrame ?? 4;
    if (first && this.behaviour.staleFrame !== undefined) this.callBack(this.behaviour.staleFrame);
    if (outcome === "never") return;
    queueMicrotask(() => {
      this.dispatchEvent(new Event(outcome === "ok" ? "seeked" : "error"));
      if (arrival === undefined || arrival === "never") return;
      setTimeout(() => {
        this.shown = t;
        this.readyState = 4;
        this.callBack(arrival.mediaTime);
      }, arrival.afterMs);
    });
  }
  removeAttribute(name: string) {
    if (name === "src") this.released = true;
  }
  load() {}
  private callBack(mediaTime: number) {
    const waiting = [...this.frameCallbacks.values()];
    this.frameCallbacks.clear();
    for (const callback of waiting) callback(performance.now(), { mediaTime });
  }
}

// A player with frame callbacks; `callsBack: false` for a web view that never calls them.
class CallbackPlayer extends FakePlayer {
  private nextHandle = 1;
  constructor(
    behaviour: ConstructorParameters<typeof FakePlayer>[0],
    private readonly callsBack = true,
  ) {
    super(behaviour);
  }
  requestVideoFrameCallback(callback: (now: number, frame: { mediaTime: number }) => void) {
    this.frameRequests++;
    const handle = this.nextHandle++;
    if (this.callsBack) this.callbacks().set(handle, callback);
    return handle;
  }
  cancelVideoFrameCallback(handle: number) {
    this.callbacks().delete(handle);
  }
  private callbacks() {
    return (this as unknown as { frameCallbacks: Map<number, unknown> }).frameCallbacks;
  }
}

// Faces by frame time: one box list per shown frame.
function fakeDetector(facesAt: (t: number) => FaceBox[]) {
  const stamps: number[] = [];
  const seen: number[] = [];
  const detector: FaceDetector = {
    detectForVideo(frame, timestampMs) {
      const { shown } = frame as unknown as FakePlayer;
      stamps.push(timestampMs);
      seen.push(shown);
      return { detections: facesAt(shown).map((boundingBox) => ({ boundingBox })) };
    },
  };
  return { detector, stamps, seen };
}

function analyzerWith(player: FakePlayer, detector: FaceDetector) {
  return createFaceAnalyzer(
    { loadTimeoutMs: 30, seekTimeoutMs: 30, frameTimeoutMs: 30 },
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

  const shownLate = (t: number): FrameArrival => ({ afterMs: 5, mediaTime: t + 0.08 });
  it.each([
    ["with frame callbacks, shown after the seek ends", () => new CallbackPlayer({ duration: 3, frame: shownLate })],
    [
      "with frame callbacks, a stale frame from loading reported first",
      () => new CallbackPlayer({ duration: 3, frame: shownLate, staleFrame: 0.08 }),
    ],
    [
      "without frame callbacks, not ready when the seek ends",
      () => new FakePlayer({ duration: 3, frame: shownLate, readyBeforeFrame: 1 }),
    ],
  ])("reads each frame only once the player shows it: %s", async (_name, makePlayer) => {
    const { detector, seen } = fakeDetector(() => []);
    const { samples } = await analyzerWith(makePlayer(), detector).analyzeClip("/v/a.mp4", 0);
    expect(samples.map((s) => s.t)).toEqual([0.375, 1.125, 1.875, 2.625]);
    expect(seen).toEqual([0.375, 1.125, 1.875, 2.625]);
  });

  it.each([
    ["with frame callbacks", (frame: (t: number) => FrameArrival) => new CallbackPlayer({ duration: 3, frame })],
    [
      "without frame callbacks",
      (frame: (t: number) => FrameArrival) => new FakePlayer({ duration: 3, frame, readyBeforeFrame: 1 }),
    ],
  ])("skips a frame that never comes and still finishes the clip: %s", async (_name, makePlayer) => {
    const player = makePlayer((t) => (t === 1.125 ? "never" : shownLate(t)));
    const { detector, seen } = fakeDetector(() => []);
    const { samples } = await analyzerWith(player, detector).analyzeClip("/v/a.mp4", 0);
    expect(samples.map((s) => s.t)).toEqual([0.375, 1.875, 2.625]);
    expect(seen).toEqual([0.375, 1.875, 2.625]);
    expect(player.released).toBe(true);
  });

  it("reads a ready player's frames, waiting on its callbacks only once, when they never come", async () => {
    const player = new CallbackPlayer({ duration: 3 }, false);
    const { detector, seen } = fakeDetector(() => []);
    const { samples } = await analyzerWith(player, detector).analyzeClip("/v/a.mp4", 0);
    expect(samples).toHaveLength(4);
    expect(seen).toEqual([0.375, 1.125, 1.875, 2.625]);
    expect(player.frameRequests).toBe(1);
  });

  // A 2 × 1 canvas: black all over, or with one lit pixel of the given shade.
  const drawnCanvas = (black: boolean, shade: number) =>
    ({
      black,
      shade,
      width: 2,
      height: 1,
      getContext: () => ({
        getImageData: () => ({ data: new Uint8ClampedArray(black ? [0, 0, 0, 255, 3, 3, 3, 255] : [0, 0, 0, 255, shade, 180, 160, 255]) }),
      }),
    }) as unknown as HTMLCanvasElement;
  const drawingAnalyzer = (draw: (index: number) => HTMLCanvasElement, seen: HTMLCanvasElement[]) =>
    createFaceAnalyzer(
      { loadTimeoutMs: 30, seekTimeoutMs: 30, frameTimeoutMs: 100 },
      {
        createDetector: async () => ({
          detectForVideo(frame) {
            seen.push(frame as HTMLCanvasElement);
            return { detections: [] };
          },
        }),
        createVideo: () => new FakePlayer({ duration: 1.5 }) as unknown as HTMLVideoElement,
        urlFor: (path) => path,
        frameSampler: () => () => draw(drawn++),
      },
    );
  let drawn = 0;
  beforeEach(() => {
    drawn = 0;
  });

  it.each([
    ["the first frame drawn black twice is drawn again until it shows", (draw: number) => draw < 2, [false, false], 4],
    ["a first frame black for good is read after the bound", () => true, [true, true], undefined],
    ["a later black frame is read as it is", (draw: number) => draw === 1, [false, true], 2],
  ])("%s", async (_name, blackAt, looked, draws) => {
    const seen: HTMLCanvasElement[] = [];
    const { samples } = await drawingAnalyzer((draw) => drawnCanvas(blackAt(draw), 100 + draw), seen).analyzeClip("/v/a.mp4", 0);
    expect(samples.map((s) => s.t)).toEqual([0.375, 1.125]);
    expect(seen.map((frame) => (frame as unknown as { black: boolean }).black)).toEqual(looked);
    if (draws !== undefined) expect(drawn).toBe(draws);
  });

  it.each([
    // The second sample's first two draws still show the first sample's picture.
    ["a later frame drawn as the one before is drawn again until it changes", (draw: number) => (draw < 3 ? 100 : 200), [100, 200], 4],
    ["a still picture is read after the bound", () => 100, [100, 100], undefined],
  ])("%s", async (_name, shadeAt, looked, draws) => {
    const seen: HTMLCanvasElement[] = [];
    const { samples } = await drawingAnalyzer((draw) => drawnCanvas(false, shadeAt(draw)), seen).analyzeClip("/v/a.mp4", 0);
    expect(samples.map((s) => s.t)).toEqual([0.375, 1.125]);
    expect(seen.map((frame) => (frame as unknown as { shade: number }).shade)).toEqual(looked);
    if (draws !== undefined) expect(drawn).toBe(draws);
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
