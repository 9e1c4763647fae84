// Cards for the processing pass's tests: clips named by a short word, the
// fake core answering each clip's QR scan and detection by its name, and a
// face analyzer that answers from a table.
import { vi } from "vitest";
import type { FaceAnalyzer } from "../../autoedit/face_analyzer";
import type { Customer, DetectionResult, QrScanResult } from "../../core/backend_records";
import { fakeBackend } from "../../core/testing/fake_backend";
import type { ImportedClip } from "../imported_clip";

export const customer = (id: string, name = id, qr = `SORVANE:${id}-booking`): Customer =>
  ({ id, name, email: `${id}@example.test`, jump_date: "2026-06-01", qr_code: qr, video_status: "pending" });

export const ANN = customer("c-ann", "Ann");
export const BOB = customer("c-bob", "Bob");

export const clip = (card: string, name: string, fields: Partial<ImportedClip> = {}): ImportedClip => ({
  path: `/data/imports/${card}/${name}.MP4`, filename: `${name}.MP4`, size_bytes: 1000,
  created_at: "2026-06-01T10:00:00", duration: 60, ...fields,
});

const NONE: DetectionResult = {
  detection_method: "none", exit_time: null, deploy_time: null, exit_confidence: 0, deploy_confidence: 0,
  suggested_trim_out: null, camera_opening_time: null, freefall_gyro_avg: null, freefall_accel_floor: null,
  freefall_drogue_impulse: false,
};

export const jumpTelemetry = (changes: Partial<DetectionResult> = {}): DetectionResult => ({
  ...NONE, detection_method: "accelerometer", exit_time: 20, deploy_time: 70, exit_confidence: 0.9,
  deploy_confidence: 0.9, suggested_trim_out: 80, freefall_gyro_avg: 0.6, freefall_accel_floor: 4, ...changes,
});

const found = (code: string): QrScanResult => ({
  found: true, qr_code: code, customer_id: null, frame_time: 1, confidence: 1, frames_scanned: 3, scan_status: "found",
});
const missing: QrScanResult = {
  found: false, qr_code: null, customer_id: null, frame_time: null, confidence: 0, frames_scanned: 8, scan_status: "none",
};

const fileName = (path: unknown) => String(path).slice(String(path).lastIndexOf("/") + 1).replace(/\.MP4$/, "");

/** The QR code each clip shows, by the clip's short name. */
export function qrCodes(codes: Record<string, string>): void {
  fakeBackend.answer("scan_video_for_qr", (args: Record<string, unknown>) => {
    const code = codes[fileName(args.videoPath)];
    return code ? found(code) : { ...missing };
  });
}

/** The telemetry of each clip, by short name; others have none. */
export function telemetry(results: Record<string, DetectionResult>): void {
  fakeBackend.answer("detect_skydive_moments", (args: Record<string, unknown>) => results[fileName(args.videoPath)] ?? { ...NONE });
}

export const detectedNames = () => fakeBackend.callsOf("detect_skydive_moments").map((args) => fileName(args.videoPath));

/** A face analyzer: a clip named in `faces` shows a face at that time; `hang` names clips it never finishes. */
export function fakeFaceAnalyzer(faces: Record<string, number>, hang: string[] = []) {
  let inFlight = 0;
  let mostAtOnce = 0;
  const analyzeClip = vi.fn(async (path: string) => {
    inFlight += 1;
    mostAtOnce = Math.max(mostAtOnce, inFlight);
    try {
      if (hang.includes(fileName(path))) await new Promise(() => {});
      await Promise.resolve();
      const at = faces[fileName(path)];
      if (at === undefined) return { samples: [], intervalSeconds: 1 };
      return {
        samples: [at - 1, at, at + 1].map((t) => ({ t, faceArea: 0.05, faceCenterX: 0.4 })),
        intervalSeconds: 1,
      };
    } finally {
      inFlight -= 1;
    }
  });
  const analyzer: FaceAnalyzer = { analyzeClip };
  return { analyzer, analyzeClip, mostAtOnce: () => mostAtOnce };
}

export const typesOf = (clips: readonly ImportedClip[]) => clips.map((c) => `${c.filename?.replace(".MP4", "")}:${c.video_type ?? "-"}`);
