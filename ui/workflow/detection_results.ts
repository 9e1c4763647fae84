// Which clip is the jump, and what the telemetry detection says about each
// analysed clip: role, exit, opening, trims and detection status.
import type { DetectionResult } from "../core/backend_records";
import { CONFIDENT, customerOpening, jumpTrimOut } from "./canopy_opening";
import type { CameraSource, FilmingMode, ImportedClip } from "./imported_clip";

export const DETECTION_ALGORITHM_VERSION = "gpmf-sensor-v2";

/** One analysed clip; `result` is null when the detection call failed. */
export interface DetectionOutcome {
  path: string;
  result: DetectionResult | null;
}

const EXIT_LEAD_IN = 8;
const LANDING_ROOM = 90;
const REVIEW_LENGTH = 60;
const FREEFALL_APART = 5;
const GYRO_APART = 0.05;

const isTelemetryResult = (result: DetectionResult | null | undefined): result is DetectionResult =>
  result?.detection_method === "accelerometer";
const confidentExit = (result: DetectionResult | null | undefined) =>
  result?.exit_time != null && result.exit_confidence > CONFIDENT;

interface Candidate {
  index: number;
  freefall: number;
  gyro: number;
  confidence: number;
}

function isBetter(next: Candidate, kept: Candidate): boolean {
  if (Math.abs(next.freefall - kept.freefall) > FREEFALL_APART) return next.freefall > kept.freefall;
  if (Math.abs(next.gyro - kept.gyro) > GYRO_APART) return next.gyro > kept.gyro;
  return next.confidence > kept.confidence;
}

/** The index of the jump among the role clips, or −1. */
export function pickSkydiveClip(clips: readonly ImportedClip[], outcomes: readonly DetectionOutcome[]): number {
  let kept: Candidate | null = null;
  for (const { path, result } of outcomes) {
    if (!isTelemetryResult(result) || result.exit_time == null) continue;
    const index = clips.findIndex((clip) => clip.path === path);
    if (index < 0) continue;
    const opening = result.deploy_time ?? result.camera_opening_time;
    const candidate: Candidate = {
      index,
      freefall: opening != null ? Math.max(0, opening - result.exit_time) : 0,
      gyro: result.freefall_gyro_avg ?? 0,
      confidence: result.exit_confidence ?? 0,
    };
    if (!kept || isBetter(candidate, kept)) kept = candidate;
  }
  return kept ? kept.index : -1;
}

function detectionStatus(outcome: DetectionOutcome | undefined): ImportedClip["detection_status"] {
  if (!outcome) return undefined;
  if (!outcome.result) return "failed";
  return isTelemetryResult(outcome.result) ? "complete" : "no_telemetry";
}

function setOrRemove<K extends keyof ImportedClip>(clip: ImportedClip, key: K, value: ImportedClip[K] | undefined): void {
  if (value === undefined) delete clip[key];
  else clip[key] = value;
}

function applyJump(clip: ImportedClip, result: DetectionResult, mode: FilmingMode): void {
  clip.video_type = "skydive";
  if (result.freefall_gyro_avg != null) clip.freefall_gyro_avg = result.freefall_gyro_avg;
  if (result.freefall_accel_floor != null) clip.freefall_accel_floor = result.freefall_accel_floor;
  const hasExit = confidentExit(result);
  if (hasExit) {
    clip.exit_time = result.exit_time!;
    clip.exit_confidence = result.exit_confidence;
    clip.detected_exit_time = result.exit_time!;
    clip.detected_exit_confidence = result.exit_confidence;
  }
  if (result.deploy_time != null && result.deploy_confidence > CONFIDENT) {
    const source: CameraSource | undefined = clip.camera_source ?? (mode === "combi" ? undefined : mode);
    const opening = result.camera_opening_time != null && source !== undefined
      ? customerOpening(source, result.camera_opening_time, result.exit_time)
      : result.deploy_time;
    clip.deploy_time = opening;
    clip.detected_deploy_time = opening;
    clip.deploy_confidence = result.deploy_confidence;
    if (result.camera_opening_time != null) clip.camera_opening_time = result.camera_opening_time;
    if (result.suggested_trim_out != null) clip.trim_out = jumpTrimOut(opening, source, clip.duration);
  } else if (result.suggested_trim_out != null) {
    clip.trim_out = result.suggested_trim_out;
  }
  if (hasExit) clip.trim_in = Math.max(0, result.exit_time! - EXIT_LEAD_IN);
}

/**
 * The role clips with detection laid over them (new records, same order).
 * Clips the detection says nothing about keep their positional trims.
 */
export function applyDetectionResults(
  clips: readonly ImportedClip[],
  outcomes: readonly DetectionOutcome[],
  jumpIndex: number,
  qrCustomerFound: boolean,
  mode: FilmingMode = "handcam",
): ImportedClip[] {
  const n = clips.length;
  const outcomeOf = (clip: ImportedClip) => outcomes.find((outcome) => outcome.path === clip.path);
  const jump = jumpIndex >= 0 ? clips[jumpIndex] : undefined;
  const jumpResult = jump ? outcomeOf(jump)?.result : undefined;
  const tail = jump?.duration !== undefined && jumpResult?.deploy_time != null
    ? jump.duration - jumpResult.deploy_time : undefined;
  const shortTail = tail !== undefined && tail < LANDING_ROOM;

  return clips.map((original, i) => {
    const outcome = outcomeOf(original);
    const result = outcome?.result ?? undefined;
    const clip: ImportedClip = { ...original };
    const status = detectionStatus(outcome);
    setOrRemove(clip, "detection_status", status);
    setOrRemove(clip, "detection_algorithm_version", status === "complete" ? DETECTION_ALGORITHM_VERSION : undefined);
    delete clip.needs_review;

    const partner = jump !== undefined && i !== jumpIndex && original.video_type === "skydive" &&
      !!original.camera_source && !!jump.camera_source && original.camera_source !== jump.camera_source &&
      confidentExit(result);

    if ((i === jumpIndex || partner) && result) {
      applyJump(clip, result, mode);
    } else if (jump && qrCustomerFound && mode === "outside" && jumpIndex === n - 2 && i === n - 1 && shortTail) {
      clip.video_type = "landing";
      clip.trim_in = 0;
      if (clip.duration !== undefined) clip.trim_out = clip.duration;
    } else if (jump && !qrCustomerFound) {
      if (i === 0) clip.video_type = "interview";
      else if (i === n - 1 && n > 2) clip.video_type = mode === "handcam" ? "background" : "landing";
      else clip.video_type = "background";
    } else if (original.video_type === "skydive") {
      clip.video_type = "background";
      if (!jump && status === "no_telemetry" && (clip.duration ?? 0) > REVIEW_LENGTH) clip.needs_review = true;
    }

    if (i !== jumpIndex && clip.video_type !== "skydive" && result?.camera_opening_time != null &&
        result.deploy_confidence > CONFIDENT) {
      clip.camera_opening_time = result.camera_opening_time;
    }
    return clip;
  });
}

/** The clip to offer the operator as the jump when detection found none. */
export function suggestJumpClip(clips: readonly ImportedClip[]): ImportedClip | undefined {
  if (clips.some((clip) => clip.video_type === "skydive")) return undefined;
  const review = clips.filter((clip) => clip.needs_review);
  if (review.length === 0) return undefined;
  if (review.length === 1) return review[0];
  return review.find((clip) => {
    const length = clip.duration ?? 0;
    if (length <= 0) return false;
    const others = clips.filter((other) => other !== clip && other.video_type !== "interview");
    return others.length > 0 && others.every((other) => length >= 2 * (other.duration ?? 0));
  });
}

/** A saved detection from an older algorithm gives way to a fresh one where it matters. */
export function isStaleSavedDetection(saved: ImportedClip, fresh: ImportedClip): boolean {
  const matters = (clip: ImportedClip) => clip.video_type === "skydive" || clip.exit_time !== undefined;
  return fresh.detection_algorithm_version === DETECTION_ALGORITHM_VERSION &&
    saved.detection_algorithm_version !== DETECTION_ALGORITHM_VERSION &&
    (matters(saved) || matters(fresh));
}
