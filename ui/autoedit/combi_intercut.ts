// A two-camera freefall shown as alternating slices: the outside camera
// leads in with the climb-out, the handcam shows the exit again, then the
// two take turns every few seconds until the shorter freefall ends.
import type { CameraSource } from "../workflow/imported_clip";

export interface IntercutCamera {
  exit: number;
  opening: number;
  duration: number;
}

export interface IntercutSlice {
  source: CameraSource;
  /** Seconds relative to that camera's exit. */
  tau_start: number;
  tau_end: number;
  /** Seconds of that camera's clip. */
  trim_in: number;
  trim_out: number;
}

export interface IntercutResult {
  slices: IntercutSlice[];
  pre_exit_secs: number;
  total_secs: number;
  handcam_secs: number;
  outside_secs: number;
  freefall_secs: number;
  canopy_secs: number;
}

export const MIN_SHARED_FREEFALL_SECS = 14;
export const SLICE_SECS = 5;
export const MAX_OUTSIDE_LEAD_IN_SECS = 8;
export const MIN_SLICE_SECS = 1.5;
export const MERGE_GAP_SECS = 0.75;

type RawSlice = [CameraSource, number, number];

function rawSlices(freefall: number, leadIn: number): RawSlice[] {
  const first = Math.min(SLICE_SECS, freefall);
  // 0 - leadIn rather than -leadIn: no lead-in must start at +0, not -0.
  const slices: RawSlice[] = [["outside", 0 - leadIn, first], ["handcam", 0, first]];
  let source: CameraSource = "outside";
  for (let at = first; at < freefall; at += SLICE_SECS) {
    slices.push([source, at, Math.min(at + SLICE_SECS, freefall)]);
    source = source === "outside" ? "handcam" : "outside";
  }
  return slices;
}

export function planCombiIntercut(handcam: IntercutCamera, outside: IntercutCamera): IntercutResult | null {
  const freefall = Math.min(handcam.opening - handcam.exit, outside.opening - outside.exit);
  if (!Number.isFinite(freefall) || freefall < MIN_SHARED_FREEFALL_SECS) return null;
  const cameras = { handcam, outside };
  const footageAfterExit = (camera: IntercutCamera) => camera.duration - camera.exit;
  if (footageAfterExit(handcam) < freefall || footageAfterExit(outside) < freefall) return null;

  const leadIn = Math.max(0, Math.min(MAX_OUTSIDE_LEAD_IN_SECS, outside.exit));
  const slices: IntercutSlice[] = [];
  for (const [source, rawStart, rawEnd] of rawSlices(freefall, leadIn)) {
    const camera = cameras[source];
    const start = Math.max(rawStart, -camera.exit);
    const end = Math.min(rawEnd, footageAfterExit(camera));
    if (end - start < MIN_SLICE_SECS) continue;
    const previous = slices[slices.length - 1];
    if (previous?.source === source && start - previous.tau_end < MERGE_GAP_SECS) {
      slices[slices.length - 1] = { ...previous, tau_end: end, trim_out: camera.exit + end };
    } else {
      slices.push({ source, tau_start: start, tau_end: end, trim_in: camera.exit + start, trim_out: camera.exit + end });
    }
  }
  if (slices.length < 2) return null;

  const sum = (part: (slice: IntercutSlice) => number) => slices.reduce((total, slice) => total + part(slice), 0);
  const handcam_secs = sum((s) => (s.source === "handcam" ? s.tau_end - s.tau_start : 0));
  const outside_secs = sum((s) => (s.source === "outside" ? s.tau_end - s.tau_start : 0));
  const total_secs = handcam_secs + outside_secs;
  const pre_exit_secs = sum((s) => Math.max(0, Math.min(s.tau_end, 0) - s.tau_start));
  const canopy_secs = sum((s) => Math.max(0, s.tau_end - Math.max(s.tau_start, freefall)));
  return {
    slices, pre_exit_secs, total_secs, handcam_secs, outside_secs,
    freefall_secs: total_secs - pre_exit_secs - canopy_secs, canopy_secs,
  };
}
