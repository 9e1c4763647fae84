import { describe, expect, it } from "vitest";
import { bestFaceSegment, faceHighlightStart, segmentFaceSamples, type FaceSample } from "./face_samples";

const sample = (t: number, faceArea: number, faceCenterX = 0.5): FaceSample => ({ t, faceArea, faceCenterX });

describe("segmentFaceSamples", () => {
  it("ignores faces below the least area", () => {
    expect(segmentFaceSamples([sample(1, 0.001), sample(2, 0.001)])).toEqual([]);
  });

  it("joins across gaps up to the limit and splits beyond it, in time order", () => {
    const samples = [sample(6, 0.01), sample(1, 0.01), sample(3, 0.02), sample(12, 0.004), sample(Number.NaN, 0.5)];
    expect(segmentFaceSamples(samples, { maxGapSeconds: 5 }).map((s) => [s.start, s.end, s.sampleCount])).toEqual([
      [1, 6, 3],
      [12, 12, 1],
    ]);
    expect(segmentFaceSamples(samples).map((s) => [s.start, s.end])).toEqual([
      [1, 3],
      [6, 6],
      [12, 12],
    ]);
  });

  it("sums area-weighted time and centre, with unusable centres at 0.5", () => {
    const [segment] = segmentFaceSamples([sample(1, 0.01, 0.2), sample(2, 0.03, 7), sample(3, 0.02, Number.NaN)]);
    expect(segment.peakArea).toBe(0.03);
    expect(segment.areaSum).toBeCloseTo(0.06);
    expect(segment.weightedTimeSum).toBeCloseTo(0.01 + 0.06 + 0.06);
    expect(segment.weightedCenterXSum).toBeCloseTo(0.002 + 0.03 + 0.01);
  });
});

describe("bestFaceSegment", () => {
  it("prefers a large face seen for long, and keeps the earlier on a tie", () => {
    const segments = segmentFaceSamples([
      sample(1, 0.05, 0.2), // one large glimpse: 0.05 × 0.05
      sample(10, 0.03, 0.8), sample(11, 0.03, 0.8), sample(12, 0.03, 0.8), // 0.03 × 0.09
      sample(30, 0.05), // the same glimpse again
    ]);
    const best = bestFaceSegment(segments)!;
    expect([best.start, best.end, best.time, best.centerX].map((v) => Number(v.toFixed(9)))).toEqual([10, 12, 11, 0.8]);
    expect(best.score).toBeCloseTo(0.0027);
    expect(bestFaceSegment(segmentFaceSamples([sample(1, 0.05), sample(30, 0.05)]))!.start).toBe(1);
    expect(bestFaceSegment([])).toBeNull();
  });
});

describe("faceHighlightStart", () => {
  it("is none when the span fits in the window or holds no face", () => {
    expect(faceHighlightStart([sample(5, 0.1)], 0, 30)).toBeNull();
    expect(faceHighlightStart([sample(5, 0.001)], 0, 60)).toBeNull();
  });

  it("starts where the window holds the most face, kept inside the span", () => {
    const samples = [sample(10, 0.01), sample(50, 0.05), sample(55, 0.05), sample(90, 0.01)];
    expect(faceHighlightStart(samples, 10, 100)).toBe(50);
    expect(faceHighlightStart([sample(10, 0.01), sample(95, 0.2)], 10, 100)).toBe(70);
  });

  it("breaks a tie of weights by the more centred face, else keeps the earlier", () => {
    expect(faceHighlightStart([sample(0, 0.02, 0.05), sample(50, 0.02, 0.5)], 0, 100)).toBe(50);
    expect(faceHighlightStart([sample(0, 0.02, 0.5), sample(50, 0.02, 0.5)], 0, 100)).toBe(0);
  });
});
