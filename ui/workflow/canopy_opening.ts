// Where the customer's canopy opened, as seen from the filming camera. An
// outside flyer opens after the customer, so the customer's opening is the
// camera's opening less a typical gap, but never within 10 s of the exit.
import type { CameraSource } from "./imported_clip";

export const CONFIDENT = 0.3;
const OUTSIDE_OPENING_LEAD = 7.8;
const SHORTEST_FREEFALL = 10;
const TAIL_AFTER_OPENING: Record<CameraSource, number> = { handcam: 9, outside: 3 };

export function customerOpening(source: CameraSource | undefined, cameraOpening: number, exitTime?: number | null): number {
  if (source === "handcam") return cameraOpening;
  return Math.max(cameraOpening - OUTSIDE_OPENING_LEAD, exitTime != null ? exitTime + SHORTEST_FREEFALL : 0);
}

/** The jump's trim end: a few seconds of canopy after the opening, within the clip. */
export function jumpTrimOut(opening: number, source: CameraSource | undefined, duration: number | undefined): number {
  const end = opening + (source === "handcam" ? TAIL_AFTER_OPENING.handcam : TAIL_AFTER_OPENING.outside);
  return duration !== undefined ? Math.min(end, duration) : end;
}
