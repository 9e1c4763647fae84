#pragma once
// The application's command surface, written out once more by hand so a
// slip in the table (a missing, renamed or doubled command) shows up.
#include <array>
#include <string_view>

namespace sorvane::shell::testing {

inline constexpr std::array<std::string_view, 70> kCommandSurface = {
    "log_frontend", "get_log_file_path", "get_support_bundle", "get_installation_info",
    "install_current_app_to_applications", "open_installed_app_and_exit", "get_harness_auth",
    "get_harness_auto_combi", "render_sequence", "render_preview", "render_final",
    "get_render_progress", "cancel_render", "render_vertical_reel", "render_vertical_sequence",
    "calculate_music_sync", "detect_removable_drives", "scan_sd_card_for_media",
    "scan_sd_card_for_videos", "scan_directory_for_media", "scan_directory_for_media_fast",
    "scan_directory_for_videos", "copy_files_to_directory", "format_removable_drive",
    "eject_removable_drive", "check_file_exists", "delete_file", "read_image_base64",
    "save_base64_image", "extract_frame", "get_video_thumbnail", "extract_hero_stills",
    "generate_filmstrip", "get_video_metadata", "scan_video_for_qr", "decode_qr_from_frame",
    "detect_skydive_moments", "detect_canopy_speech", "detect_canopy_speech_band",
    "export_gpmf_track", "fetch_customer_by_qr", "fetch_customers_today", "create_customer",
    "update_customer_contact", "update_customer_status", "fetch_music_tracks",
    "import_music_file", "scan_local_music", "download_dz_intro", "download_dz_outro",
    "download_dz_logo", "save_edit_session", "load_edit_session", "list_edit_sessions",
    "delete_edit_session", "create_render_job", "list_render_jobs", "update_render_job_status",
    "delete_render_job", "send_support_report", "check_support_screenshots", "upload_video", "get_upload_progress",
    "upload_photo", "upload_photos_batch", "upload_thumbnail", "mark_video_complete",
    "create_corpus_candidate", "upload_corpus_telemetry", "complete_corpus_candidate",
};

}  // namespace sorvane::shell::testing
