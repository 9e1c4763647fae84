// The jump in the telemetry: detection on the plausible clips one at a time,
// the jump clip picked and its results laid over the roles, and which camera
// filmed the jump.
import type { AppState } from "../core/app_store";
import type { Customer, DetectionResult } from "../core/backend_records";
import { clipName } from "../core/clip_helpers";
import { detectSkydiveMoments } from "../core/commands";
import { logToBackend } from "../core/logging";
import { cameraFromTelemetry } from "./camera_evidence";
import { applyDetectionResults, pickSkydiveClip, type DetectionOutcome } from "./detection_results";
import type { FilmingMode, ImportedClip } from "./imported_clip";
import { keepQuarantine } from "./pass_roles";
import type { PassScope } from "./pass_scope";

export const PLAUSIBLE_JUMP_SECONDS = 30;

const plural = (count: number) => (count === 1 ? "" : "s");
const fixed = (value: number | null | undefined, digits: number) =>
  typeof value === "number" ? value.toFixed(digits) : "—";

/** Clips long enough to hold a jump; every clip when none is. */
export function plausibleJumpClips(clips: readonly ImportedClip[]): ImportedClip[] {
  const long = clips.filter((clip) => (clip.duration ?? 0) >= PLAUSIBLE_JUMP_SECONDS);
  return long.length > 0 ? long : [...clips];
}

export interface DetectionStep {
  scope: PassScope;
  get: () => AppState;
  roleClips: ImportedClip[];
  qrCustomerFound: boolean;
  mode: FilmingMode;
}

/** Runs detection and writes its results back; false when the pass went stale. */
export async function runDetection({ scope, get, roleClips, qrCustomerFound, mode }: DetectionStep): Promise<boolean> {
  scope.status("Analyzing clips for skydive detection...");
  const candidates = plausibleJumpClips(roleClips);
  scope.status(`Analyzing ${candidates.length}/${roleClips.length} plausible skydive clip${plural(candidates.length)}...`);

  const outcomes: DetectionOutcome[] = [];
  for (const clip of candidates) {
    try {
      outcomes.push({ path: clip.path, result: await detectSkydiveMoments(clip.path) });
    } catch (error) {
      console.warn(`Analysis failed for ${clipName(clip)}:`, error);
      outcomes.push({ path: clip.path, result: null });
    }
    if (scope.isStale()) return false;
  }

  const jumpIndex = pickSkydiveClip(roleClips, outcomes);
  const jump = jumpIndex >= 0 ? roleClips[jumpIndex] : undefined;
  const jumpResult = jump ? outcomes.find((outcome) => outcome.path === jump.path)?.result ?? null : null;
  if (jump && jumpResult) {
    console.log(`[Detection] Skydive clip: ${clipName(jump)} (exit ${(jumpResult.exit_time ?? 0).toFixed(1)}s, ` +
      `confidence ${(jumpResult.exit_confidence ?? 0).toFixed(2)})`);
  } else {
    console.log("[Detection] No accelerometer exit evidence in any clip — leaving the skydive untyped for the operator");
  }

  const detected = keepQuarantine(applyDetectionResults(roleClips, outcomes, jumpIndex, qrCustomerFound, mode));
  if (scope.isStale()) return false;
  scope.writeBack(detected);

  if (!jump || !jumpResult) return true;
  const jumpClip = detected[jumpIndex];
  if (jumpResult.freefall_gyro_avg != null || jumpResult.freefall_accel_floor != null) {
    logToBackend(`persisted telemetry on ${clipName(jumpClip)}: gyro=${fixed(jumpClip.freefall_gyro_avg, 2)} ` +
      `floor=${fixed(jumpClip.freefall_accel_floor, 1)}`);
  }
  classifyCamera(scope, get, jumpClip, jumpResult, mode);
  return true;
}

/**
 * The customer's filming mode from the camera the jump's telemetry names,
 * unless the operator chose one: a card's camera is what its freefall was,
 * not whichever card arrived first.
 */
function classifyCamera(scope: PassScope, get: () => AppState, jump: ImportedClip, result: DetectionResult, mode: FilmingMode): void {
  const combiAppend = mode === "combi" && scope.options?.batchId !== undefined;
  const customer: Customer | undefined = jump.customer;
  if (mode === "combi" && !combiAppend) return;
  if (!customer?.id || !(combiAppend || !jump.camera_source)) return;
  const camera = cameraFromTelemetry(result);
  const operatorChose = Object.hasOwn(get().filmingModeByCustomer, customer.id);
  const gyro = fixed(result.freefall_gyro_avg, 2);
  const floor = fixed(result.freefall_accel_floor, 1);
  const drogue = result.freefall_drogue_impulse === true;
  logToBackend(`classifier ${clipName(jump)}: gyro=${gyro} floor=${floor} drogue=${drogue} confidentHandicam=${camera === "handcam"} ` +
    `combiAppend=${combiAppend} operatorChose=${operatorChose} default=${mode}`);
  if (combiAppend || camera === null || operatorChose || mode === camera) return;
  const named = camera === "handcam" ? "handicam" : "outside camera";
  console.log(`[Detection] Freefall gyro ${gyro} / floor ${floor} / drogue ${drogue} → ${named} (dropzone default was '${mode}')`);
  get().setCustomerFilmingMode(customer.id, camera);
}
