// Samples one clip with a hidden player and measures the largest face in
// each sampled frame. The player and the detector are injected so tests can
// stand in for the web view's.
import { assetUrl } from "../core/bridge";
import { createVideoFaceDetector } from "./face_detector";
import type { FaceSample } from "./face_samples";

export interface FaceBox {
  originX: number;
  originY: number;
  width: number;
  height: number;
}

/** A sampled frame: the player itself, or a picture of its frame at the detector's size. */
export type FaceFrame = HTMLVideoElement | HTMLCanvasElement;

/** What is asked of the face detector: one call per frame, with increasing time stamps. */
export interface FaceDetector {
  detectForVideo(frame: FaceFrame, timestampMs: number): { detections: { boundingBox?: FaceBox }[] };
}

export interface FaceAnalyzerOptions {
  sampleIntervalSeconds?: number;
  maxSamples?: number;
  loadTimeoutMs?: number;
  seekTimeoutMs?: number;
  /** How long a seeked player may take to show its new frame before the sample is read or skipped. */
  frameTimeoutMs?: number;
}

export interface FaceAnalyzerDeps {
  createDetector?: () => Promise<FaceDetector>;
  createVideo?: () => HTMLVideoElement;
  urlFor?: (path: string) => string;
  /** Makes the sampler of one clip: what the detector is given for the player's current frame. */
  frameSampler?: (video: HTMLVideoElement) => () => FaceFrame;
}

export interface ClipFaceSamples {
  samples: FaceSample[];
  intervalSeconds: number;
}

export interface FaceAnalyzer {
  analyzeClip(path: string, fallbackDuration: number): Promise<ClipFaceSamples>;
  /** Loads the detector, its model and runtime now, so the first clip does not wait for them. */
  prepare?(): void;
}

/**
 * The detector looks at 128 × 128 pixels, so a 1080p frame handed over whole
 * is mostly copied and shrunk again inside it (about 0.4 s a frame on the
 * CPU). Each frame is drawn once at this longest side instead: a twelfth of
 * that time, and as many faces found as from the whole frame (smaller
 * pictures lose small faces).
 */
export const SAMPLE_LONG_SIDE = 768;

/** Draws the player's frame onto a small canvas of the clip's shape; the player itself when there is no 2D canvas. */
export function smallFrameSampler(video: HTMLVideoElement, longSide = SAMPLE_LONG_SIDE): () => FaceFrame {
  let canvas: HTMLCanvasElement | null = null;
  let context: CanvasRenderingContext2D | null = null;
  return () => {
    const width = video.videoWidth;
    const height = video.videoHeight;
    if (!(width > 0 && height > 0)) return video;
    if (!canvas) {
      const scale = Math.min(1, longSide / Math.max(width, height));
      canvas = document.createElement("canvas");
      canvas.width = Math.max(1, Math.round(width * scale));
      canvas.height = Math.max(1, Math.round(height * scale));
      try {
        context = canvas.getContext("2d", { alpha: false });
        // A plain bilinear shrink of a 1080p frame aliases away small faces.
        if (context) context.imageSmoothingQuality = "high";
      } catch {
        context = null;
      }
    }
    if (!context) return video;
    context.drawImage(video, 0, 0, canvas.width, canvas.height);
    return canvas;
  };
}

function frameSize(frame: FaceFrame): [number, number] {
  return "videoWidth" in frame ? [frame.videoWidth, frame.videoHeight] : [frame.width, frame.height];
}

let lastFrameTimestamp = -Infinity;

/**
 * The detector in video mode wants strictly increasing time stamps across
 * every call, also when two clips are sampled at once, so they come from one
 * counter for the whole page.
 */
export function nextFrameTimestamp(now: number = performance.now()): number {
  lastFrameTimestamp = Math.max(lastFrameTimestamp + 1, Math.floor(now));
  return lastFrameTimestamp;
}

/** Evenly spread sample times: at most `maxSamples`, never closer than `minStep`. */
export function sampleSchedule(duration: number, minStep: number, maxSamples: number) {
  const step = Math.max(minStep, duration / maxSamples);
  const times: number[] = [];
  for (let t = step / 2; t < duration && times.length < maxSamples; t += step) times.push(t);
  return { step, times };
}

// Resolves true on `ok`, false on `failure` or when the time is up.
function eventOrTimeout(video: HTMLVideoElement, ok: string, failure: string, ms: number, start: () => void) {
  return new Promise<boolean>((resolve) => {
    const finish = (result: boolean) => {
      clearTimeout(timer);
      video.removeEventListener(ok, onOk);
      video.removeEventListener(failure, onFailure);
      resolve(result);
    };
    const onOk = () => finish(true);
    const onFailure = () => finish(false);
    const timer = setTimeout(() => finish(false), ms);
    video.addEventListener(ok, onOk);
    video.addEventListener(failure, onFailure);
    start();
  });
}

/** The player's frame callbacks, where the web view has them (WebKitGTK and Chromium do). */
type FrameCallbackPlayer = HTMLVideoElement & {
  requestVideoFrameCallback?: (callback: (now: number, frame: { mediaTime?: number }) => void) => number;
  cancelVideoFrameCallback?: (handle: number) => void;
};

const HAVE_CURRENT_DATA = 2;
const READY_POLL_MS = 10;

/** Whether the player's frame callbacks come at all: unknown until the first sample. */
interface FrameCallbacks {
  working: boolean | undefined;
}

/**
 * Seeks the player to `t` and waits until that frame can be read. `seeked`
 * alone is not enough: the window's web view presents the new frame a
 * little after it (under load, later still), and a frame drawn before that
 * is blank on a fresh player. Resolves whether the frame can be read: false
 * when the seek fails or hangs, or when the frame is not there `frameMs`
 * after the seek, so a clip that never shows a frame still finishes.
 *
 * With frame callbacks the frame is there once one reports a frame of about
 * `t`; one nearer `previousT` is a stale frame (the first one after loading)
 * still on its way. A player whose callbacks did not come in its first
 * sample is not waited on that way again (a web view may not call them for a
 * player out of sight), unless a late one shows they do come. Otherwise the
 * frame is there at HAVE_CURRENT_DATA.
 */
async function seekFrame(
  video: FrameCallbackPlayer,
  t: number,
  previousT: number,
  seekMs: number,
  frameMs: number,
  callbacks: FrameCallbacks,
): Promise<boolean> {
  const staleBefore = (previousT + t) / 2;
  const watch = callbacks.working !== false && typeof video.requestVideoFrameCallback === "function";
  let presented = false;
  let wake = () => {};
  let handle: number | undefined;
  const onFrame = (_now: number, frame: { mediaTime?: number }) => {
    handle = undefined;
    callbacks.working = true;
    const time = frame?.mediaTime;
    if (typeof time === "number" && time < staleBefore) {
      handle = video.requestVideoFrameCallback!(onFrame);
      return;
    }
    presented = true;
    wake();
  };
  if (watch) handle = video.requestVideoFrameCallback!(onFrame);
  try {
    const seeked = await eventOrTimeout(video, "seeked", "error", seekMs, () => {
      video.currentTime = t;
    });
    if (!seeked) return false;
    const ready = () => (watch ? presented : video.readyState >= HAVE_CURRENT_DATA);
    if (!ready()) {
      await new Promise<void>((resolve) => {
        const finish = () => {
          clearTimeout(timer);
          clearInterval(poll);
          wake = () => {};
          resolve();
        };
        wake = () => {
          if (ready()) finish();
        };
        const timer = setTimeout(finish, frameMs);
        // A player that gets its data without a new frame callback fires no event for it either.
        const poll = setInterval(wake, READY_POLL_MS);
      });
    }
    if (watch && !presented) {
      // Callbacks that come, but not for this seek: the player does not show its frame.
      if (callbacks.working) return false;
      callbacks.working = false;
    }
    return video.readyState >= HAVE_CURRENT_DATA;
  } finally {
    // One still pending after a first sample without any may yet come late and show that they do.
    if (handle !== undefined && callbacks.working !== false) video.cancelVideoFrameCallback?.(handle);
  }
}

const REDRAW_PAUSE_MS = 25;

/** A drawn frame's pixels; none for a frame that cannot be looked into (the player itself, a canvas without 2D). */
function drawnPixels(frame: FaceFrame): Uint8ClampedArray | undefined {
  if (!("getContext" in frame) || !(frame.width > 0 && frame.height > 0)) return undefined;
  try {
    const pixels = frame.getContext("2d")?.getImageData(0, 0, frame.width, frame.height).data;
    return pixels && pixels.length > 0 ? pixels : undefined;
  } catch {
    return undefined;
  }
}

/** Whether a drawn frame is black all over; a frame that cannot be looked into counts as a picture. */
export function isBlankFrame(frame: FaceFrame): boolean {
  const pixels = drawnPixels(frame);
  if (!pixels) return false;
  for (let at = 0; at < pixels.length; at += 4) {
    if (pixels[at] > 8 || pixels[at + 1] > 8 || pixels[at + 2] > 8) return false;
  }
  return true;
}

/** A fingerprint of a drawn frame's pixels (FNV-1a); none for a frame that cannot be looked into. */
export function frameSignature(frame: FaceFrame): number | undefined {
  const pixels = drawnPixels(frame);
  if (!pixels) return undefined;
  let hash = 0x811c9dc5;
  for (const value of pixels) hash = Math.imul(hash ^ value, 0x01000193);
  return hash >>> 0;
}

const redrawPause = () => new Promise((resolve) => setTimeout(resolve, REDRAW_PAUSE_MS));

/**
 * A fresh player in the window's web view can report its first seeked frame
 * shown while what a canvas draws from is still black, so the first read of
 * a clip is drawn again, a moment later, while it is black all over, for at
 * most `ms`. (A clip that really starts black pays that bound once.)
 */
async function firstPicture(frame: FaceFrame, sampleFrame: () => FaceFrame, ms: number): Promise<FaceFrame> {
  const end = Date.now() + ms;
  while (isBlankFrame(frame) && Date.now() < end) {
    await redrawPause();
    frame = sampleFrame();
  }
  return frame;
}

/** How long a later sample drawn exactly as the one before is drawn again. */
const UNCHANGED_REDRAW_MS = 250;

/**
 * On a loaded machine the web view can also report a later seeked frame shown
 * while a canvas still draws the one from before the seek, which is exactly
 * the previous sample's picture. So a sample drawn exactly as the one before
 * is drawn again, a moment later, for at most `ms`. (Frames of a still
 * picture are alike in truth and pay that bound each.) Resolves with the
 * frame and its signature, the next sample's `previous`.
 */
async function changedPicture(
  frame: FaceFrame,
  previous: number | undefined,
  sampleFrame: () => FaceFrame,
  ms: number,
): Promise<[FaceFrame, number | undefined]> {
  const end = Date.now() + ms;
  let signature = frameSignature(frame);
  while (signature !== undefined && signature === previous && Date.now() < end) {
    await redrawPause();
    frame = sampleFrame();
    signature = frameSignature(frame);
  }
  return [frame, signature];
}

function hiddenPlayer(): HTMLVideoElement {
  const video = document.createElement("video");
  video.muted = true;
  video.crossOrigin = "anonymous";
  video.preload = "auto";
  video.playsInline = true;
  // In the page, out of sight: the window's web view paints no frames for a
  // player that is not in the page, and a frame that is never painted cannot
  // be read.
  Object.assign(video.style, {
    position: "fixed", left: "0", top: "0", width: "2px", height: "2px", opacity: "0", pointerEvents: "none",
  });
  document.body?.appendChild(video);
  return video;
}

function largestFace(frame: FaceFrame, detections: { boundingBox?: FaceBox }[]) {
  const [frameWidth, frameHeight] = frameSize(frame);
  const frameArea = frameWidth * frameHeight;
  if (!(frameArea > 0)) return { faceArea: 0, faceCenterX: 0.5 };
  let faceArea = 0;
  let faceCenterX = 0.5;
  for (const { boundingBox: box } of detections) {
    if (!box) continue;
    const area = (box.width * box.height) / frameArea;
    if (area > faceArea) {
      faceArea = area;
      faceCenterX = Math.min(1, Math.max(0, (box.originX + box.width / 2) / frameWidth));
    }
  }
  return { faceArea, faceCenterX };
}

export function createFaceAnalyzer(options: FaceAnalyzerOptions = {}, deps: FaceAnalyzerDeps = {}): FaceAnalyzer {
  const {
    sampleIntervalSeconds = 0.75,
    maxSamples = 24,
    loadTimeoutMs = 4000,
    seekTimeoutMs = 1500,
    frameTimeoutMs = 1000,
  } = options;
  const createDetector = deps.createDetector ?? createVideoFaceDetector;
  const createVideo = deps.createVideo ?? hiddenPlayer;
  const urlFor = deps.urlFor ?? assetUrl;
  const frameSampler = deps.frameSampler ?? ((video: HTMLVideoElement) => smallFrameSampler(video));
  let detector: Promise<FaceDetector> | undefined;
  // Loaded on the first clip; a failed load is tried again on the next one.
  const loadDetector = () => {
    detector ??= createDetector().catch((error: unknown) => {
      detector = undefined;
      throw error;
    });
    return detector;
  };

  async function analyzeClip(path: string, fallbackDuration: number): Promise<ClipFaceSamples> {
    const video = createVideo();
    // The detector loads while the player opens the file and seeks its first frame.
    const detectorReady = loadDetector();
    detectorReady.catch(() => {}); // reported where it is awaited
    try {
      const loaded = await eventOrTimeout(video, "loadedmetadata", "error", loadTimeoutMs, () => {
        video.src = urlFor(path);
      });
      if (!loaded) return { samples: [], intervalSeconds: sampleIntervalSeconds };
      const duration =
        Number.isFinite(video.duration) && video.duration > 0
          ? video.duration
          : Number.isFinite(fallbackDuration) && fallbackDuration > 0
            ? fallbackDuration
            : 0;
      if (duration === 0) return { samples: [], intervalSeconds: sampleIntervalSeconds };

      const { step, times } = sampleSchedule(duration, sampleIntervalSeconds, maxSamples);
      const sampleFrame = frameSampler(video);
      const samples: FaceSample[] = [];
      let faces: FaceDetector | undefined;
      const frameCallbacks: FrameCallbacks = { working: undefined };
      let previousT = 0;
      let previousSignature: number | undefined;
      for (const t of times) {
        const readable = await seekFrame(video, t, previousT, seekTimeoutMs, frameTimeoutMs, frameCallbacks);
        previousT = t;
        faces ??= await detectorReady;
        if (!readable) continue;
        let frame = sampleFrame();
        if (samples.length === 0) frame = await firstPicture(frame, sampleFrame, frameTimeoutMs);
        [frame, previousSignature] = await changedPicture(
          frame, previousSignature, sampleFrame, Math.min(frameTimeoutMs, UNCHANGED_REDRAW_MS));
        const { detections } = faces.detectForVideo(frame, nextFrameTimestamp());
        samples.push({ t, ...largestFace(frame, detections) });
      }
      return { samples, intervalSeconds: step };
    } finally {
      // Lets the web view close the file.
      video.removeAttribute("src");
      video.load();
      video.remove?.();
    }
  }

  return {
    analyzeClip,
    prepare() {
      loadDetector().catch(() => {
        // The first clip tries again and reports it.
      });
    },
  };
}
