// Where the customer is on camera in one clip: per-frame face measurements
// joined into segments, the segment where the face is most present, and the
// stretch inside it worth keeping when it is longer than a highlight.

export interface FaceSample {
  t: number;
  /** Largest face box over the frame area; 0 when no face. */
  faceArea: number;
  /** Horizontal centre of that box over the frame width, 0 to 1; 0.5 when no face. */
  faceCenterX: number;
}

export interface FaceSegment {
  start: number;
  end: number;
  peakArea: number;
  areaSum: number;
  weightedTimeSum: number;
  weightedCenterXSum: number;
  sampleCount: number;
}

export interface BestFaceSegment {
  time: number;
  score: number;
  centerX: number;
  start: number;
  end: number;
}

export const MIN_FACE_AREA = 0.002;
export const HIGHLIGHT_WINDOW_SECONDS = 30;

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
const unitCentre = (centre: number | undefined) =>
  typeof centre === "number" && Number.isFinite(centre) ? clamp(centre, 0, 1) : 0.5;

// Tiny boxes are mostly false detections in the crowd or the sky.
function facesFrom(samples: readonly FaceSample[], minFaceArea: number): FaceSample[] {
  return samples
    .filter((s) => Number.isFinite(s.t) && Number.isFinite(s.faceArea) && s.faceArea >= minFaceArea)
    .sort((a, b) => a.t - b.t);
}

export function segmentFaceSamples(
  samples: readonly FaceSample[],
  { minFaceArea = MIN_FACE_AREA, maxGapSeconds = 2 }: { minFaceArea?: number; maxGapSeconds?: number } = {},
): FaceSegment[] {
  const segments: FaceSegment[] = [];
  let current: FaceSegment | undefined;
  for (const sample of facesFrom(samples, minFaceArea)) {
    const centre = unitCentre(sample.faceCenterX);
    if (current && sample.t - current.end <= maxGapSeconds) {
      current = {
        start: current.start,
        end: sample.t,
        peakArea: Math.max(current.peakArea, sample.faceArea),
        areaSum: current.areaSum + sample.faceArea,
        weightedTimeSum: current.weightedTimeSum + sample.t * sample.faceArea,
        weightedCenterXSum: current.weightedCenterXSum + centre * sample.faceArea,
        sampleCount: current.sampleCount + 1,
      };
      segments[segments.length - 1] = current;
    } else {
      current = {
        start: sample.t,
        end: sample.t,
        peakArea: sample.faceArea,
        areaSum: sample.faceArea,
        weightedTimeSum: sample.t * sample.faceArea,
        weightedCenterXSum: centre * sample.faceArea,
        sampleCount: 1,
      };
      segments.push(current);
    }
  }
  return segments;
}

/** A large face seen for long wins: mean area times total area. Ties keep the earlier segment. */
export function bestFaceSegment(segments: readonly FaceSegment[]): BestFaceSegment | null {
  let best: BestFaceSegment | null = null;
  for (const segment of segments) {
    if (!(segment.sampleCount > 0 && segment.areaSum > 0)) continue;
    const score = (segment.areaSum / segment.sampleCount) * segment.areaSum;
    if (best && score <= best.score) continue;
    const centre = segment.weightedCenterXSum / segment.areaSum;
    best = {
      time: segment.weightedTimeSum / segment.areaSum,
      score,
      centerX: Number.isFinite(centre) ? clamp(centre, 0, 1) : 0.5,
      start: segment.start,
      end: segment.end,
    };
  }
  return best;
}

/** Where a `window`-second stretch of [start, end] holds the most face, or null when the span fits in one. */
export function faceHighlightStart(
  samples: readonly FaceSample[],
  start: number,
  end: number,
  window = HIGHLIGHT_WINDOW_SECONDS,
  minFaceArea = MIN_FACE_AREA,
): number | null {
  if (!(end - start > window)) return null;
  const kept = facesFrom(samples, minFaceArea).filter(
    (s) => Number.isFinite(s.faceCenterX) && s.t >= start && s.t <= end,
  );
  if (kept.length === 0) return null;
  let best: { start: number; weight: number; centredness: number } | null = null;
  for (const sample of kept) {
    const from = clamp(sample.t, start, end - window);
    let weight = 0;
    let centred = 0;
    for (const inside of kept) {
      if (inside.t < from || inside.t > from + window) continue;
      weight += inside.faceArea;
      centred += inside.faceArea * (1 - Math.min(1, Math.abs(inside.faceCenterX - 0.5) * 2));
    }
    const candidate = { start: from, weight, centredness: weight > 0 ? centred / weight : 0 };
    if (
      !best ||
      (Math.abs(candidate.weight - best.weight) <= 1e-6
        ? candidate.centredness > best.centredness
        : candidate.weight > best.weight)
    ) {
      best = candidate;
    }
  }
  return best ? best.start : null;
}
