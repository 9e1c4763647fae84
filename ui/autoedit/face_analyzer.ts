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

/** What is asked of the face detector: one call per frame, with increasing time stamps. */
export interface FaceDetector {
  detectForVideo(frame: HTMLVideoElement, timestampMs: number): { detections: { boundingBox?: FaceBox }[] };
}

export interface FaceAnalyzerOptions {
  sampleIntervalSeconds?: number;
  maxSamples?: number;
  loadTimeoutMs?: number;
  seekTimeoutMs?: number;
}

export interface FaceAnalyzerDeps {
  createDetector?: () => Promise<FaceDetector>;
  createVideo?: () => HTMLVideoElement;
  urlFor?: (path: string) => string;
}

export interface ClipFaceSamples {
  samples: FaceSample[];
  intervalSeconds: number;
}

export interface FaceAnalyzer {
  analyzeClip(path: string, fallbackDuration: number): Promise<ClipFaceSamples>;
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

function hiddenPlayer(): HTMLVideoElement {
  const video = document.createElement("video");
  video.muted = true;
  video.crossOrigin = "anonymous";
  video.preload = "auto";
  video.playsInline = true;
  video.style.display = "none";
  return video;
}

function largestFace(video: HTMLVideoElement, detections: { boundingBox?: FaceBox }[]) {
  const frameArea = video.videoWidth * video.videoHeight;
  if (!(frameArea > 0)) return { faceArea: 0, faceCenterX: 0.5 };
  let faceArea = 0;
  let faceCenterX = 0.5;
  for (const { boundingBox: box } of detections) {
    if (!box) continue;
    const area = (box.width * box.height) / frameArea;
    if (area > faceArea) {
      faceArea = area;
      faceCenterX = Math.min(1, Math.max(0, (box.originX + box.width / 2) / video.videoWidth));
    }
  }
  return { faceArea, faceCenterX };
}

export function createFaceAnalyzer(options: FaceAnalyzerOptions = {}, deps: FaceAnalyzerDeps = {}): FaceAnalyzer {
  const { sampleIntervalSeconds = 0.75, maxSamples = 24, loadTimeoutMs = 4000, seekTimeoutMs = 1500 } = options;
  const createDetector = deps.createDetector ?? createVideoFaceDetector;
  const createVideo = deps.createVideo ?? hiddenPlayer;
  const urlFor = deps.urlFor ?? assetUrl;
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
      const faces = await loadDetector();
      const samples: FaceSample[] = [];
      for (const t of times) {
        const seeked = await eventOrTimeout(video, "seeked", "error", seekTimeoutMs, () => {
          video.currentTime = t;
        });
        if (!seeked) continue;
        const { detections } = faces.detectForVideo(video, nextFrameTimestamp());
        samples.push({ t, ...largestFace(video, detections) });
      }
      return { samples, intervalSeconds: step };
    } finally {
      // Lets the web view close the file.
      video.removeAttribute("src");
      video.load();
    }
  }

  return { analyzeClip };
}
