// One clip of the current work, as `importedVideos` holds it. A field that
// is absent is not set at all (not saved, not sent).
import type { Customer, QrScanResult, SpeechWindow } from "../core/backend_records";

export type ClipRole =
  | "interview" | "skydive" | "landing" | "landing_interview" | "background" | "canopy" | "intro" | "outro";
export type CameraSource = "handcam" | "outside";
export type FilmingMode = "handcam" | "outside" | "combi";

export interface ImportedClip {
  path: string;
  filename?: string;
  size_bytes?: number;
  created_at?: string;
  duration?: number;
  import_batch?: string;
  order?: number;
  included?: boolean;
  video_type?: ClipRole;
  camera_source?: CameraSource;
  customer?: Customer;
  customer_error?: string;
  qr_result?: QrScanResult;
  thumbnail_path?: string;
  needs_review?: boolean;
  original_path?: string;
  safe_copy_dir?: string;
  safe_copy_verified?: boolean;
  backup_dir?: string;
  backup_completed_at?: string;
  card_formatted_at?: string;
  trim_in?: number;
  trim_out?: number;
  /** The operator set this clip's in or out point: automatic re-cuts keep its trims. */
  trimmed_by_hand?: boolean;
  exit_time?: number;
  deploy_time?: number;
  exit_confidence?: number;
  deploy_confidence?: number;
  detected_exit_time?: number;
  detected_deploy_time?: number;
  detected_exit_confidence?: number;
  camera_opening_time?: number;
  freefall_gyro_avg?: number;
  freefall_accel_floor?: number;
  detection_status?: "complete" | "no_telemetry" | "failed";
  detection_algorithm_version?: string;
  speech_windows?: SpeechWindow[];
  face_best_time?: number;
  face_score?: number;
  face_center_x?: number;
  face_start_time?: number;
  face_end_time?: number;
  face_highlight_start?: number;
  face_analysis_version?: string;
  brightness_score?: number;
  motion_score?: number;
}
