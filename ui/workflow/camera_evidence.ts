// What a jump's freefall telemetry says about the camera that filmed it: a
// tandem instructor's handcam, an outside camera flyer's helmet camera, or
// not clear either way.
import type { DetectionResult } from "../core/backend_records";
import type { CameraSource } from "./imported_clip";

const HANDCAM_GYRO = 1.25;
const HANDCAM_ACCEL_FLOOR = 9;
/** A helmet camera turns with its flyer's head; a wrist camera swings and spins with the tandem. */
const OUTSIDE_GYRO_CEILING = 0.5;

type FreefallTelemetry = Partial<Pick<DetectionResult,
  "freefall_gyro_avg" | "freefall_accel_floor" | "freefall_drogue_impulse">>;

/**
 * The camera the telemetry names, or null when it does not tell. A fast spin,
 * a hard acceleration floor or the drogue's jolt only happen on a tandem's
 * handcam; a freefall measured in full that held steady without them is the
 * outside camera flyer's helmet camera.
 */
export function cameraFromTelemetry(result: FreefallTelemetry): CameraSource | null {
  const gyro = result.freefall_gyro_avg;
  const floor = result.freefall_accel_floor;
  if ((gyro ?? -Infinity) >= HANDCAM_GYRO || (floor ?? -Infinity) >= HANDCAM_ACCEL_FLOOR ||
    result.freefall_drogue_impulse === true) {
    return "handcam";
  }
  return typeof gyro === "number" && typeof floor === "number" && gyro <= OUTSIDE_GYRO_CEILING ? "outside" : null;
}
