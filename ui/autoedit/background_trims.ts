// How much of a background clip goes into the cut: the stretch around the
// customer's face when one was found, else its middle (or its start).
import { clampBackgroundClipSeconds } from "../core/dropzone_settings";

export interface TrimResult {
  trimIn: number;
  trimOut: number;
  selectedDuration: number;
}

export type NoFaceFallback = "start" | "middle";

// The first and last second of a clip are mostly camera handling.
const EDGE_GUARD_SECONDS = 1;
const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
const lengthOf = (seconds: number) => (Number.isFinite(seconds) ? Math.max(0, seconds) : 0);

export function middleTrim(clipSeconds: number, wantedSeconds: unknown): TrimResult {
  const n = lengthOf(clipSeconds);
  const wanted = Math.min(clampBackgroundClipSeconds(wantedSeconds), n);
  const trimIn = Math.max(0, (n - wanted) / 2);
  return { trimIn, trimOut: Math.min(n, trimIn + wanted), selectedDuration: wanted };
}

export function startOrMiddleTrim(
  clipSeconds: number,
  wantedSeconds: unknown,
  fallback: NoFaceFallback = "middle",
): TrimResult {
  if (fallback !== "start") return middleTrim(clipSeconds, wantedSeconds);
  const wanted = Math.min(clampBackgroundClipSeconds(wantedSeconds), lengthOf(clipSeconds));
  return { trimIn: 0, trimOut: wanted, selectedDuration: wanted };
}

export interface FaceGuidedTrimOptions {
  minClip?: number;
  maxClip?: number;
  pad?: number;
  noFaceFallback?: NoFaceFallback;
}

export function faceGuidedTrim(
  clipSeconds: number,
  { minClip = 3, maxClip = 30, pad, noFaceFallback }: FaceGuidedTrimOptions,
  faceStart?: number | null,
  faceEnd?: number | null,
  highlightStart?: number | null,
): TrimResult {
  const n = lengthOf(clipSeconds);
  const guarded = n > 2 * EDGE_GUARD_SECONDS + 0.5;
  const shift = guarded ? EDGE_GUARD_SECONDS : 0;
  const m = n - 2 * shift;
  const moved = (t: number | null | undefined) => (typeof t === "number" ? t - shift : NaN);
  const back = (trim: TrimResult): TrimResult => ({
    trimIn: trim.trimIn + shift,
    trimOut: trim.trimOut + shift,
    selectedDuration: trim.selectedDuration,
  });

  const least = Math.max(0, Math.min(minClip, m));
  const greatest = Math.min(maxClip, m);
  const p = typeof pad === "number" && Number.isFinite(pad) ? Math.max(0, pad) : 0;
  const fs = moved(faceStart);
  const fe = moved(faceEnd);
  if (!Number.isFinite(fs) || !Number.isFinite(fe) || fe < fs) {
    return back(startOrMiddleTrim(m, p, noFaceFallback));
  }

  const a = clamp(fs, 0, m);
  const b = clamp(fe, a, m);
  let from = Math.max(0, a - p);
  let to = Math.min(m, b + p);
  if (to - from > greatest) {
    const h = moved(highlightStart);
    from = clamp(Number.isFinite(h) ? h : a, 0, m - greatest);
    to = from + greatest;
  } else if (to - from < least) {
    from = clamp((from + to) / 2 - least / 2, 0, m - least);
    to = from + least;
  }
  return back({ trimIn: from, trimOut: to, selectedDuration: to - from });
}
