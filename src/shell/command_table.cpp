// The command table: one line per command, with its name, how it runs, its
// handler and its arguments in the order they are decoded. A subsystem plugs
// its handler in by replacing `kNotBuilt` on its command's line with a
// function declared in its own header whose parameters take the bindings'
// values in order.
#include "shell/command_table.h"

#include "analysis/detect_canopy_speech.h"
#include "analysis/detect_skydive_moments.h"
#include "analysis/export_gpmf_track.h"
#include "api/branding_cache.h"
#include "api/customers.h"
#include "api/music_library.h"
#include "api/render_music.h"
#include "api/service_records.h"
#include "api/support_report.h"
#include "api/support_screenshots.h"
#include "api/upload/corpus_uploads.h"
#include "api/upload/failure_kind.h"
#include "api/upload/image_uploads.h"
#include "api/upload/mark_video_complete.h"
#include "api/upload/upload_progress.h"
#include "api/upload/video_upload.h"
#include "common/log.h"
#include "render/music_sync.h"
#include "render/render_commands.h"
#include "render/render_inputs.h"
#include "render/render_options.h"
#include "render/sequence_render_options.h"
#include "render/vertical_render_options.h"
#include "render/vertical_renders.h"
#include "shell/app_install.h"
#include "shell/harness_hooks.h"
#include "shell/installation_info.h"
#include "shell/log_forwarding.h"
#include "shell/relaunch.h"
#include "shell/support_bundle.h"
#include "state/music_track.h"
#include "state/video_markers.h"
#include "video/card_eject.h"
#include "video/card_format.h"
#include "video/file_commands.h"
#include "video/frame_commands.h"
#include "video/qr_commands.h"
#include "video/removable_drives.h"
#include "video/scan_commands.h"
#include "video/verified_copy.h"
#include "video/video_metadata_command.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sorvane::shell {
namespace {

using Text = std::string;
using Texts = std::vector<std::string>;
using Reals = std::vector<double>;
using enum Runs;

// The render worker and a late cancel outlive their request: they run on the
// blocking pool, never on a worker that polls need.
// The rejections of the commands a send is made of carry their kind in front
// (failure_kind.h), so the page words a failure by what happened.
template <typename Handler>
auto kind_marked(Handler handler) {
  // The wrapper is generic because the handlers it wraps take different argument lists. It
  // forwards the decoded values as it receives them, so moved values reach the handler as rvalues.
  // Its deduced return type is the handler's own Expected type, and call_handler relies on that
  // type to choose its branch for fallible results.
  return [handler](auto&&... values) {
    // The handler runs once and its result is kept, since the success test and the error text both
    // come from it.
    auto result = std::invoke(handler, std::forward<decltype(values)>(values)...);
    using Result = decltype(result);
    if (result) return result;
    // Both returns must have one type for the deduction to work, so the marked text is wrapped in
    // `Result` and not returned as a bare unexpected. call_handler then rejects the request with
    // this text unchanged, which is how the mark reaches the page.
    return Result(common::unexpected(api::upload::marked_with_kind(std::move(result).error())));
  };
}

// Gives the render code a way to start detached work without handing it the runtime itself.
// Nothing is launched until the returned function is called. It holds the runtime by reference, so
// the runtime must outlive the function and its copies.
render::LaunchDetached on_blocking_pool(TaskRuntime& runtime) {
  return [&runtime](render::DetachedTask task) {
    // `run` and `abandon` are moved out of the same task together, so the job handed to the pool
    // no longer depends on the launching call's local task.
    runtime.spawn_blocking(PoolJob{std::move(task.run), std::move(task.abandon)});
  };
}

// What a render reads is held to the page's read rule first, before a
// service track is fetched or anything is looked at. A service track is
// fetched before the render takes its slot; music that cannot be had
// refuses the render rather than leaving it silent.
render::RenderStart start_render_sequence(TaskRuntime& runtime, AppHandle& app,
                                          render::SequenceRenderOptions options) {
  // An empty optional means the check found nothing to refuse. This looks at the options as the
  // page sent them, before the steps below can change them. The refusal text is moved into the
  // error and rejects the request as it stands.
  if (auto refused = render::render_input_refusal(app, options)) return common::unexpected(std::move(*refused));
  // The second condition limits the log line to requests that are really changed: one that already
  // asks for Preview passes silently, while one with another quality is logged and switched. The
  // change is made to this function's own copy of the options, before they are moved to the
  // render.
  if (harness_renders_preview() && options.quality != render::RenderQuality::Preview) {
    log::logger(log::kRender)->info("harness: rendering with the Preview preset (SORVANE_HARNESS_RENDER_QUALITY)");
    options.quality = render::RenderQuality::Preview;
  }
  // This call hands back only a refusal, and the same options object then goes on to the render.
  // That is why the options are taken by value and not as a const reference. A refusal leaves
  // before render_sequence is called, so no render has to be undone.
  if (auto refused = api::localize_render_music(options)) return common::unexpected(std::move(*refused));
  // This is the last use of the options, so they can be moved. The launcher lets the render go on
  // as a job of its own on the blocking pool after this request has been answered.
  return render::render_sequence(on_blocking_pool(runtime), std::move(options));
}
// Takes no runtime because this render is not detached: render_vertical_sequence runs the engine
// call itself and answers when the file is written. The request holds its thread for that whole
// time, so its table line must stay kBlockingTask. The read check is made here because
// render_vertical_sequence validates the clips but does not receive the app handle that the check
// needs.
render::VerticalAnswer start_render_vertical_sequence(AppHandle& app, render::VerticalSequenceRenderOptions options) {
  if (auto refused = render::render_input_refusal(app, options)) return common::unexpected(std::move(*refused));
  // Must come before the render, which passes `options.music_path` straight to the engine.
  if (auto refused = api::localize_render_music(options)) return common::unexpected(std::move(*refused));
  // Passing a reference is enough, since the engine call ends before this function returns and the
  // options are still alive throughout.
  return render::render_vertical_sequence(options);
}
// The single render commands take RenderOptions and have neither the music step nor the harness
// quality override of start_render_sequence. After the read check the work goes straight to the
// render code with a launcher for the blocking pool.
render::RenderStart start_render_preview(TaskRuntime& runtime, AppHandle& app, const render::RenderOptions& options) {
  if (auto refused = render::render_input_refusal(app, options)) return common::unexpected(std::move(*refused));
  return render::render_preview(on_blocking_pool(runtime), options);
}
// Has the same parameters as start_render_preview, so the compiler would not notice if the two
// were exchanged on their table lines. A change to the checks in one of them usually belongs in
// the other too.
render::RenderStart start_render_final(TaskRuntime& runtime, AppHandle& app, const render::RenderOptions& options) {
  if (auto refused = render::render_input_refusal(app, options)) return common::unexpected(std::move(*refused));
  return render::render_final(on_blocking_pool(runtime), options);
}
// The runtime is needed only to make the launcher for work that a cancel may leave behind. The
// command itself runs as kTask, so it must return without waiting for such work. The boolean
// becomes the JSON answer.
bool cancel_render_job(TaskRuntime& runtime) { return render::cancel_render(on_blocking_pool(runtime)); }

// Each line's bindings must give values that fit the handler's parameters in the same order. The
// compiler catches types that do not convert, but not two arguments of the same type that change
// places: swapping "trimStart" and "trimDuration" of render_vertical_reel still compiles and
// passes each number as the other. The command names and keys are what the page sends, so a
// renamed required key is refused as missing, while a renamed optional key is silently read as
// absent.
CommandTable build_command_table() {
  // The binding order also decides which refusal the page sees. If "trimStart" is missing and
  // "outputPath" has the wrong type, the rejection names "trimStart", since decoding stops there.
  // The vector copies its lines from this list, so handlers and bindings must be copyable. Names
  // and keys are kept as string views, which is sound here because they are literals; text built
  // at run time would have to outlive the table.
  return {
      // Shell
      command("log_frontend", kSynchronous, &log_frontend,
              arg<Text>("level"), arg<Text>("message")),
      command("get_log_file_path", kSynchronous, &get_log_file_path),
      command("get_support_bundle", kSynchronous, &get_support_bundle),
      command("get_installation_info", kSynchronous, &get_installation_info),
      command("install_current_app_to_applications", kSynchronous, &install_current_app_to_applications),
      command("open_installed_app_and_exit", kSynchronous, &open_installed_app_and_exit,
              app_handle, arg<Text>("appPath")),
      command("get_harness_auth", kSynchronous, &get_harness_auth),
      command("get_harness_auto_combi", kSynchronous, &get_harness_auto_combi),

      // Render jobs
      command("render_sequence", kBlockingTask, &start_render_sequence,
              task_runtime, app_handle, arg<render::SequenceRenderOptions>("options")),
      command("render_preview", kBlockingTask, &start_render_preview,
              task_runtime, app_handle, arg<render::RenderOptions>("options")),
      command("render_final", kBlockingTask, &start_render_final,
              task_runtime, app_handle, arg<render::RenderOptions>("options")),
      command("get_render_progress", kTask, &render::get_render_progress),
      command("cancel_render", kTask, &cancel_render_job,
              task_runtime),
      command("render_vertical_reel", kBlockingTask, &render::render_vertical_reel,
              app_handle, arg<Text>("inputPath"), arg<double>("trimStart"),
              arg<double>("trimDuration"), optional<Text>("musicPath"),
              arg<double>("musicOffset"), arg<Text>("outputPath")),
      command("render_vertical_sequence", kBlockingTask, &start_render_vertical_sequence,
              app_handle, arg<render::VerticalSequenceRenderOptions>("options")),
      command("calculate_music_sync", kTask, &render::calculate_music_sync,
              arg<state::VideoMarkers>("markers"), arg<state::MusicTrack>("track")),

      // Card ingest
      command("detect_removable_drives", kBlockingTask, &video::detect_removable_drives),
      command("scan_sd_card_for_media", kBlockingTask, &video::scan_sd_card_for_media,
              app_handle, arg<Text>("drivePath")),
      command("scan_sd_card_for_videos", kBlockingTask, &video::scan_sd_card_for_videos,
              app_handle, arg<Text>("drivePath")),
      command("scan_directory_for_media", kBlockingTask, &video::scan_directory_for_media,
              app_handle, arg<Text>("path")),
      command("scan_directory_for_media_fast", kBlockingTask,
              &video::scan_directory_for_media_fast,
              app_handle, arg<Text>("path")),
      command("scan_directory_for_videos", kBlockingTask, &video::scan_directory_for_videos,
              app_handle, arg<Text>("path")),
      command("copy_files_to_directory", kBlockingTask, &video::copy_files_to_directory,
              app_handle, arg<Texts>("files"), arg<Text>("destinationDir"),
              optional<Text>("copyJobId"), optional<bool>("includeCardFiles")),
      command("format_removable_drive", kBlockingTask, &video::format_removable_drive,
              app_handle, arg<Text>("drivePath"), arg<Text>("volumeName")),
      command("eject_removable_drive", kBlockingTask, &video::eject_removable_drive,
              arg<Text>("drivePath")),
      command("check_file_exists", kBlockingTask, &video::check_file_exists,
              app_handle, arg<Text>("filePath")),
      command("delete_file", kBlockingTask, &video::delete_file,
              app_handle, arg<Text>("path")),
      command("read_image_base64", kBlockingTask, &video::read_image_base64,
              app_handle, arg<Text>("path")),
      command("save_base64_image", kBlockingTask, &video::save_base64_image,
              app_handle, arg<Text>("path"), arg<Text>("data")),
      command("extract_frame", kBlockingTask, &video::extract_frame,
              app_handle, arg<Text>("videoPath"), arg<double>("timestamp"),
              arg<Text>("outputPath")),
      command("get_video_thumbnail", kBlockingTask, &video::get_video_thumbnail,
              app_handle, arg<Text>("videoPath"), arg<Text>("outputPath")),
      command("extract_hero_stills", kBlockingTask, &video::extract_hero_stills,
              app_handle, arg<Text>("videoPath"), arg<Text>("outputDir"),
              arg<Reals>("timestamps")),
      command("generate_filmstrip", kBlockingTask, &video::generate_filmstrip,
              app_handle, arg<Text>("videoPath"), arg<Text>("outputDir"),
              arg<std::uint32_t>("frameCount"), arg<double>("duration")),
      command("get_video_metadata", kBlockingTask, &video::get_video_metadata,
              app_handle, arg<Text>("path")),
      command("scan_video_for_qr", kBlockingTask, &video::scan_video_for_qr,
              app_handle, arg<Text>("videoPath"), optional<double>("scanDuration")),
      command("decode_qr_from_frame", kBlockingTask, &video::decode_qr_from_frame,
              app_handle, arg<Text>("imagePath")),

      // Jump analysis
      command("detect_skydive_moments", kBlockingTask, &analysis::detect_skydive_moments,
              app_handle, arg<Text>("videoPath")),
      command("detect_canopy_speech", kBlockingTask, &analysis::detect_canopy_speech,
              app_handle, arg<Text>("videoPath")),
      command("detect_canopy_speech_band", kBlockingTask,
              &analysis::detect_canopy_speech_band,
              app_handle, arg<Text>("videoPath"), optional<double>("canopyStartSecs")),
      command("export_gpmf_track", kBlockingTask, &analysis::export_gpmf_track,
              app_handle, arg<Text>("videoPath")),

      // Service client
      command("fetch_customer_by_qr", kBlockingTask, &api::fetch_customer_by_qr,
              http_client, arg<Text>("qrCode"), optional<Text>("authToken")),
      command("fetch_customers_today", kBlockingTask, &api::fetch_customers_today,
              http_client, optional<Text>("authToken"), optional<Text>("jumpDate")),
      command("create_customer", kBlockingTask, kind_marked(&api::create_customer),
              http_client, arg<Text>("name"), optional<Text>("email"),
              optional<Text>("authToken"), optional<Text>("jumpDate")),
      command("update_customer_contact", kBlockingTask, kind_marked(&api::update_customer_contact),
              http_client, arg<Text>("customerId"), optional<Text>("email"),
              optional<Text>("authToken")),
      command("update_customer_status", kBlockingTask, &api::update_customer_status,
              http_client, arg<Text>("customerId"), arg<Text>("status"),
              optional<Text>("authToken")),
      command("fetch_music_tracks", kBlockingTask, &api::fetch_music_tracks_for_page,
              app_handle, http_client, optional<Text>("authToken")),
      command("import_music_file", kBlockingTask, &api::import_music_file,
              app_handle, arg<Text>("sourcePath")),
      command("scan_local_music", kBlockingTask, &api::scan_local_music,
              app_handle),
      command("download_dz_intro", kBlockingTask, &api::download_dz_intro,
              app_handle, arg<Text>("introUrl")),
      command("download_dz_outro", kBlockingTask, &api::download_dz_outro,
              app_handle, arg<Text>("outroUrl")),
      command("download_dz_logo", kBlockingTask, &api::download_dz_logo,
              app_handle, arg<Text>("logoUrl")),
      command("save_edit_session", kBlockingTask, &api::save_edit_session,
              http_client, any_json("data"), optional<Text>("authToken")),
      command("load_edit_session", kBlockingTask, &api::load_edit_session,
              http_client, arg<Text>("customerId"), optional<Text>("authToken")),
      command("list_edit_sessions", kBlockingTask, &api::list_edit_sessions,
              http_client, optional<Text>("authToken")),
      command("delete_edit_session", kBlockingTask, &api::delete_edit_session,
              http_client, arg<Text>("sessionId"), optional<Text>("authToken")),
      command("create_render_job", kBlockingTask, &api::create_render_job,
              http_client, any_json("data"), optional<Text>("authToken")),
      command("list_render_jobs", kBlockingTask, &api::list_render_jobs,
              http_client, optional<Text>("status"), optional<Text>("authToken")),
      command("update_render_job_status", kBlockingTask, &api::update_render_job_status,
              http_client, arg<Text>("jobId"), any_json("data"), optional<Text>("authToken")),
      command("delete_render_job", kBlockingTask, &api::delete_render_job,
              http_client, arg<Text>("jobId"), optional<Text>("authToken")),
      command("send_support_report", kBlockingTask, &api::send_support_report_command,
              http_client, arg<Text>("description"), arg<bool>("includeLogs"),
              optional<Text>("userName"), optional<Text>("customerName"),
              optional<Text>("authToken"), optional<Texts>("screenshotPaths")),
      command("check_support_screenshots", kBlockingTask, &api::check_support_screenshots_command,
              arg<Texts>("screenshotPaths")),

      // Uploads and delivery
      command("upload_video", kBlockingTask, kind_marked(&api::upload::upload_video_command),
              app_handle, arg<Text>("customerId"), arg<Text>("videoPath"),
              optional<Text>("authToken"), optional<Text>("progressId")),
      command("get_upload_progress", kSynchronous, &api::upload::get_upload_progress,
              optional<Text>("progressId")),
      command("upload_photo", kBlockingTask, &api::upload::upload_photo_command,
              arg<Text>("customerId"), arg<Text>("photoPath"), optional<Text>("authToken")),
      command("upload_photos_batch", kBlockingTask, kind_marked(&api::upload::upload_photos_batch_command),
              arg<Text>("customerId"), arg<Texts>("photoPaths"), optional<Text>("authToken"),
              optional<bool>("photosPurchasedUpfront")),
      command("upload_thumbnail", kBlockingTask, kind_marked(&api::upload::upload_thumbnail_command),
              arg<Text>("customerId"), arg<Text>("imagePath"), arg<Text>("variant"),
              optional<Text>("authToken")),
      command("mark_video_complete", kBlockingTask, kind_marked(&api::upload::mark_video_complete),
              http_client, arg<Text>("customerId"), arg<Text>("videoUrl"),
              optional<Text>("authToken"), optional<Text>("socialVideoUrl"),
              optional<bool>("forceNotify"), optional<Text>("thumbnailUrl"),
              optional<Text>("emailThumbnailUrl")),
      command("create_corpus_candidate", kBlockingTask, &api::upload::create_corpus_candidate,
              http_client, any_json("data"), optional<Text>("authToken")),
      command("upload_corpus_telemetry", kBlockingTask, &api::upload::upload_corpus_telemetry_command,
              arg<Text>("uploadUrl"), arg<Text>("filePath")),
      command("complete_corpus_candidate", kBlockingTask, &api::upload::complete_corpus_candidate_command,
              http_client, arg<Text>("candidateId"), optional<Text>("authToken")),
  };
}

}  // namespace

// Gives callers one shared, read-only table. They get a reference and not a copy, so a CommandSpec
// found in it can be kept by address while the program runs.
const CommandTable& command_table() {
  // Built on the first call and reused afterwards. The language makes this initialisation happen
  // once even if several threads call at the same time, and the const table needs no lock for
  // lookups. If building throws, the next call tries again.
  static const CommandTable table = build_command_table();
  return table;
}

}  // namespace sorvane::shell
