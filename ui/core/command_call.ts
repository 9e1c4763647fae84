import { invoke } from "./bridge";

/** Every backend command the interface invokes (the core has more it never calls). */
export type CommandName =
  | "log_frontend" | "get_harness_auth" | "get_harness_auto_combi" | "get_installation_info"
  | "install_current_app_to_applications" | "open_installed_app_and_exit"
  | "render_sequence" | "get_render_progress" | "cancel_render" | "render_vertical_sequence"
  | "detect_removable_drives" | "scan_sd_card_for_media" | "scan_directory_for_media"
  | "copy_files_to_directory" | "format_removable_drive" | "eject_removable_drive"
  | "check_file_exists" | "delete_file" | "read_image_base64" | "save_base64_image"
  | "extract_frame" | "get_video_thumbnail" | "extract_hero_stills" | "generate_filmstrip"
  | "get_video_metadata" | "scan_video_for_qr" | "decode_qr_from_frame"
  | "detect_skydive_moments" | "detect_canopy_speech" | "export_gpmf_track"
  | "fetch_customer_by_qr" | "fetch_customers_today" | "create_customer" | "update_customer_contact"
  | "update_customer_status" | "fetch_music_tracks" | "import_music_file" | "scan_local_music"
  | "download_dz_intro" | "download_dz_outro" | "download_dz_logo"
  | "save_edit_session" | "load_edit_session" | "create_render_job" | "send_support_report"
  | "upload_video" | "get_upload_progress" | "upload_photos_batch" | "upload_thumbnail"
  | "mark_video_complete" | "create_corpus_candidate" | "upload_corpus_telemetry"
  | "complete_corpus_candidate" | "check_support_screenshots";

/**
 * Invokes `command` with `args` in their given key order, leaving out the
 * keys whose value is unset (undefined), which the core reads as absent.
 * The answer and any error text come back exactly as the core gave them.
 */
export function callCommand<T>(command: CommandName, args: Record<string, unknown> = {}): Promise<T> {
  const sent: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args)) {
    if (value !== undefined) sent[key] = value;
  }
  return invoke<T>(command, sent);
}
