// After a delivery, a jump clip whose exit or canopy opening the operator
// moved noticeably is a useful sample for better detection: its motion
// telemetry is shared with the service's corpus, once per item, in the
// background. Sharing happens only where the dropzone has turned it on, and
// never affects the delivery.
import type { AppState } from "../core/app_store";
import { currentAuthToken } from "../core/auth_token";
import { authStore } from "../core/auth_store";
import {
  completeCorpusCandidate, createCorpusCandidate, deleteFile, exportGpmfTrack, uploadCorpusTelemetry,
} from "../core/commands";
import { filmingModeFor } from "../core/dropzone_settings";
import type { StoreApi } from "../core/store_kit";
import { renderSourceClips, type RenderClip, type RenderQueueItem } from "../queue/render_queue_item";

export const CORRECTION_THRESHOLD_SECS = 1.5;
const DEFAULT_DETECTION_VERSION = "gpmf-sensor-v2";

export interface CorrectedClip {
  clip: RenderClip;
  delta: number;
}

const present = (value: number | null | undefined): value is number => value !== undefined && value !== null;

/**
 * Whether the signed-in dropzone shares correction telemetry. The telemetry
 * leaves the machine, so only an explicit yes turns it on.
 */
export function sharesDetectionTelemetry(): boolean {
  return authStore.getState().user?.dropzone?.share_detection_telemetry === true;
}

/** The included jump clip whose detected times the operator moved the most, by more than the threshold. */
export function pickCorrectedJumpClip(
  item: Pick<RenderQueueItem, "source_clips" | "clips">, sharingOn: boolean,
): CorrectedClip | null {
  if (!sharingOn) return null;
  let best: CorrectedClip | null = null;
  for (const clip of renderSourceClips(item)) {
    if (clip.video_type !== "skydive" || clip.included === false || !present(clip.detected_exit_time)) continue;
    const exitShift = present(clip.exit_time) ? Math.abs(clip.exit_time - clip.detected_exit_time) : 0;
    const openingShift = present(clip.deploy_time) && present(clip.detected_deploy_time)
      ? Math.abs(clip.deploy_time - clip.detected_deploy_time)
      : 0;
    const delta = Math.max(exitShift, openingShift);
    if (!Number.isFinite(delta) || delta <= CORRECTION_THRESHOLD_SECS) continue;
    if (!best || delta > best.delta) best = { clip, delta };
  }
  return best;
}

/** "handicam", "outside" or null, from the clip's camera or else the customer's filming mode. */
export function cameraPositionFor(clip: RenderClip, customerMode: string | undefined): "handicam" | "outside" | null {
  const source = clip.camera_source ?? customerMode;
  if (source === "handcam") return "handicam";
  if (source === "outside") return "outside";
  return null;
}

export function corpusCandidateData(item: RenderQueueItem, clip: RenderClip, customerMode: string | undefined, bytes: number) {
  const make = (item.import_source ?? "").trim();
  return {
    clip_duration: clip.duration ?? 0,
    camera_make: make === "" ? null : make,
    camera_position: cameraPositionFor(clip, customerMode),
    detection_algorithm_version: clip.detection_algorithm_version ?? DEFAULT_DETECTION_VERSION,
    detected: {
      exit_time: clip.detected_exit_time ?? null,
      deploy_time: clip.detected_deploy_time ?? null,
      exit_confidence: clip.detected_exit_confidence ?? null,
    },
    final: { exit_time: clip.exit_time ?? null, deploy_time: clip.deploy_time ?? null },
    telemetry_bytes: bytes,
  };
}

type StoreSet = StoreApi<AppState>["setState"];
type StoreGet = () => AppState;

/** Shares the corrected clip of the delivered `item` (as it was when its send began); never fails. */
export async function shareCorrectionTelemetry(item: RenderQueueItem, set: StoreSet, get: StoreGet): Promise<void> {
  let sidecar: string | null = null;
  try {
    const token = currentAuthToken();
    if (!token) return;
    if (get().renderQueue.find((queued) => queued.id === item.id)?.telemetry_shared_at) return;
    const picked = pickCorrectedJumpClip(item, sharesDetectionTelemetry());
    if (!picked) return;

    const exported = await exportGpmfTrack(picked.clip.path);
    sidecar = exported.path;
    const customerId = item.customer?.id;
    const customerMode = customerId ? filmingModeFor(customerId, get().filmingModeByCustomer) : undefined;
    const candidate = await createCorpusCandidate(
      corpusCandidateData(item, picked.clip, customerMode, exported.size_bytes), token);
    // Stamped before the upload: a failure later must not lead to a second candidate.
    const sharedAt = new Date().toISOString();
    set((state) => ({
      renderQueue: state.renderQueue.map((queued) => (queued.id === item.id ? { ...queued, telemetry_shared_at: sharedAt } : queued)),
    }));
    await uploadCorpusTelemetry(candidate.upload_url, exported.path);
    await completeCorpusCandidate(String(candidate.id), token);
    console.log(`[TelemetryShare] Shared correction telemetry as corpus candidate ${candidate.id} ` +
      `(delta ${picked.delta.toFixed(1)}s, ${exported.size_bytes} bytes)`);
  } catch (failure) {
    console.warn("[TelemetryShare] Skipped sharing correction telemetry:", failure);
  } finally {
    if (sidecar !== null) await deleteFile(sidecar).catch(() => {});
  }
}
