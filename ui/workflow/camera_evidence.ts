// What a jump's freefall telemetry says about the camera that filmed it: a
// tandem instructor's handcam, an outside camera flyer's helmet camera, or
// not clear either way.
import type { DetectionResult } from "../core/backend_records";
import type { CameraSource } from "./imported_clip";

export const HANDCAM_GYRO = 1.25;
export const HANDCAM_ACCEL_FLOOR = 9;
/** A helmet camera turns with its flyer's head; a wrist camera swings and spins with the tandem. */
export const OUTSIDE_GYRO_CEILING = 0.5;

export type FreefallTelemetry = Partial<Pick<DetectionResult,
  "freefall_gyro_avg" | "freefall_accel_floor" | "freefall_drogue_impulse">>;

/** A fast spin, a hard acceleration floor or the drogue's jolt only happen on a tandem's handcam. */
export function isConfidentHandcamJump(result: FreefallTelemetry): boolean {
  return (result.freefall_gyro_avg ?? -Infinity) >= HANDCAM_GYRO ||
    (result.freefall_accel_floor ?? -Infinity) >= HANDCAM_ACCEL_FLOOR ||
    result.freefall_drogue_impulse === true;
}

/**
 * A freefall measured in full that held steady, with none of the handcam's
 * signs: the outside camera flyer's helmet camera.
 */
export function isConfidentOutsideJump(result: FreefallTelemetry): boolean {
  const gyro = result.freefall_gyro_avg;
  const floor = result.freefall_accel_floor;
  return typeof gyro === "number" && typeof floor === "number" && gyro <= OUTSIDE_GYRO_CEILING &&
    !isConfidentHandcamJump(result);
}

/** The camera the telemetry names, or null when it does not tell. */
export function cameraFromTelemetry(result: FreefallTelemetry): CameraSource | null {
  if (isConfidentHandcamJump(result)) return "handcam";
  return isConfidentOutsideJump(result) ? "outside" : null;
}
