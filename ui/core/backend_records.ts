// What the core's commands answer and the two copy events carry, with the
// fields the interface reads. Keys are the core's snake_case record fields.

export interface InstallationInfo {
  current_exe_path: string;
  app_bundle_path: string | null;
  is_running_from_dmg: boolean;
  is_installed_in_applications: boolean;
}

export type RenderStatus = "Queued" | "Processing" | "Encoding" | "Uploading" | "Complete" | "Failed" | "Cancelled";

export interface RenderJob {
  id: string;
  video_path: string;
  output_path: string;
  progress: number;
  status: RenderStatus;
  started_at: string;
  error: string | null;
}

export interface RenderProgressInfo {
  render_id: string | null;
  progress: number;
  status: RenderStatus;
  error?: string | null;
  /** How far a running 9:16 reel is, in whole percent; absent when none runs. */
  reel_progress?: number | null;
}

export interface RenderClipOption {
  path: string;
  trim_in: number;
  trim_out: number;
  video_type?: string | null;
  [further: string]: unknown;
}

export interface ClipTransition {
  kind: string;
  duration_secs: number;
}

export interface RenderSequenceOptions {
  clips: RenderClipOption[];
  output_path: string;
  quality: "Final" | "Preview";
  music_path?: string | null;
  music_start_offset?: number | null;
  music_fade_out_at?: number | null;
  logo_path?: string | null;
  customer_name?: string | null;
  dropzone_name?: string | null;
  jump_date?: string | null;
  canopy_start_secs?: number | null;
  canopy_end_secs?: number | null;
  ending_style?: "fade_black" | "fade_black_music_swell" | "hard" | null;
  duck_intro?: boolean | null;
  music_paths?: string[] | null;
  music_switch_secs?: number[] | null;
  clip_transitions?: ClipTransition[] | null;
  replay_clip_index?: number | null;
  replay_at_secs?: number | null;
  replay_slomo_secs?: number | null;
  replay_speed?: number | null;
  slomo_style?: number | null;
}

export interface VerticalSequenceOptions {
  clips: (RenderClipOption & { crop_center_x?: number | null })[];
  output_path: string;
  music_path?: string | null;
  music_start_offset?: number | null;
}

export interface RemovableDrive {
  path: string;
  name: string;
  is_camera_card: boolean;
  video_count: number;
  photo_count: number;
  media_bytes: number;
}

export interface VideoFile {
  path: string;
  filename: string;
  size_bytes: number;
  created_at: string;
  duration: number | null;
}

export interface PhotoFile {
  path: string;
  filename: string;
  size_bytes: number;
  created_at: string;
}

export interface ScanResult {
  videos: VideoFile[];
  photos: PhotoFile[];
}

export interface CopiedMediaFile {
  source_path: string;
  path: string;
  filename: string;
  source_size_bytes: number;
  size_bytes: number;
  verified: boolean;
  mtime_preserved: boolean;
}

/** Payload of `media-copy-progress`. */
export interface MediaCopyProgress {
  job_id: string;
  progress: number;
  copied_bytes: number;
  total_bytes: number;
  file_index: number;
  total_files: number;
  current_file: string;
  bytes_per_second: number;
}

/** Payload of `media-copy-file-complete`. */
export interface MediaCopyFileComplete {
  job_id: string;
  file: CopiedMediaFile;
}

/** [exists, size in bytes] */
export type FileExistsResult = [boolean, number];

export interface VideoInfo {
  id: string;
  path: string;
  filename: string;
  duration: number;
  width: number;
  height: number;
  fps: number;
  created_at: string;
  qr_code: string | null;
  customer_id: string | null;
  customer_name: string | null;
}

export interface QrScanResult {
  found: boolean;
  qr_code: string | null;
  customer_id: string | null;
  frame_time: number | null;
  confidence: number;
  frames_scanned: number;
  scan_status: string;
}

export interface DetectionResult {
  detection_method: string;
  exit_time: number | null;
  deploy_time: number | null;
  exit_confidence: number;
  deploy_confidence: number;
  suggested_trim_out: number | null;
  camera_opening_time: number | null;
  freefall_gyro_avg: number | null;
  freefall_accel_floor: number | null;
  freefall_drogue_impulse: boolean;
  frames_analyzed?: number;
  diagnostics?: unknown;
}

export interface SpeechWindow {
  start: number;
  end: number;
  score: number;
  mean_rms: number;
}

export interface CanopySpeechResult {
  speech_windows: SpeechWindow[];
  noise_floor: number;
  samples_analyzed: number;
  audio_present: boolean;
  detection_method: "audio_energy_vad" | "no_speech" | "no_audio" | string;
}

export interface GpmfExportResult {
  path: string;
  size_bytes: number;
}

export interface Customer {
  id: string;
  name: string;
  email: string;
  phone?: string | null;
  jump_date: string;
  jump_time?: string | null;
  qr_code: string;
  video_status: string;
  video_url?: string | null;
  social_video_url?: string | null;
  dropzone_name?: string | null;
  dropzone_logo_url?: string | null;
}

export interface MusicTrack {
  id: string;
  name: string;
  file_url: string;
  duration: number;
  intro_end: number;
  buildup_start: number;
  drop_time: number;
  outro_start: number;
}

export interface ImportedMusicFile {
  path: string;
  filename: string;
  duration: number;
}

/** What the service keeps of a render job (the interface sends it, never reads it back). */
export interface RenderJobData {
  customer_id: string;
  clips_data: unknown;
  music_data: {
    selected_track_id: string | null;
    music_start_offset: number | null;
    fade_out_at: number | null;
  };
  output_path: string;
}

export type SupportReportStatus = "sent" | "saved_locally" | "failed";

export interface SupportReportResult {
  status: SupportReportStatus;
  path: string | null;
  error: string | null;
}

export interface UploadResult {
  success: boolean;
  video_url: string;
}

export interface UploadProgressInfo {
  bytes_uploaded: number;
  bytes_total: number;
  percent: number;
  parts_completed?: number | null;
  parts_total?: number | null;
}

export interface MarkVideoCompleteResult {
  customer: Customer;
  notification_enqueued: boolean;
  delivery_state?: string | null;
  retryable: boolean;
  delivery_error?: string | null;
}

export interface CorpusCandidate {
  id: string;
  upload_url: string;
  [further: string]: unknown;
}
