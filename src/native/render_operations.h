#pragma once
// The engine's render operations. Each one prepares its arguments, sets
// RENDER_PROGRESS to 0, makes one blocking engine call on the calling thread
// and maps the engine's code to success or the operation's error text. A
// running render is cancelled with native_cancel_export; it then answers a
// text containing "cancelled" (the vertical renders: their code text).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/bridge_result.h"
#include "native/clip_arrays.h"
#include "native/render_arguments.h"

namespace sorvane::native {

// Everything a render with music takes besides the branding.
struct MusicRender {
  std::vector<ClipInfo> clips;
  int32_t intro_clip_count = 0;  // leading clips that are the dropzone intro
  int32_t outro_clip_count = 0;  // trailing clips that are the dropzone outro
  std::string music_path;
  std::string output_path;
  double music_start_offset = 0.0;  // where in the music the edit begins
  double music_fade_out_at = 0.0;   // edit time at which the music fades out
  bool use_hevc = false;            // HEVC preset, else H.264
  std::optional<double> canopy_start_secs;
  std::optional<double> canopy_end_secs;
  int32_t ending_style = 0;  // 0 fade to black, 1 fade with music swell, 2 hard end
  std::optional<SongPlan> songs;
  std::optional<std::vector<TransitionEntry>> transitions;
  std::optional<ReplayParams> replay;
  bool duck_intro = false;
};

// The branded render's overlays. A text holding a NUL is sent as absent.
struct BrandingInfo {
  std::optional<std::string> logo_path;  // a local image file
  std::optional<std::string> customer_name;
  std::optional<std::string> dropzone_name;
  std::optional<std::string> jump_date;
  double reserved = 0.0;  // the engine receives its address and never reads it
};

// One clip range of `input_path` as an MP4.
Status export_video(const std::string& input_path, const std::string& output_path,
                    double start_secs, double duration_secs, bool use_hevc);

// The clip ranges back to back, without music or effects.
Status render_sequence(const std::vector<ClipInfo>& clips, const std::string& output_path,
                       bool use_hevc);

Status render_sequence_with_music(const MusicRender& render);

Status render_sequence_branded(const MusicRender& render, const BrandingInfo& branding);

// One clip range as a 1080x1920 reel, with music when a path is given.
Status render_vertical_reel(const std::string& input_path,
                            const std::optional<std::string>& music_path,
                            const std::string& output_path, double trim_start,
                            double trim_duration, double music_offset);

// Clip ranges as a 1080x1920 reel; one crop centre per clip (0 left edge,
// 1 right edge).
Status render_vertical_sequence(const std::vector<ClipInfo>& clips,
                                const std::vector<double>& crop_centres,
                                const std::optional<std::string>& music_path,
                                const std::string& output_path, double music_start_offset);

// Asks the engine to cancel the export it registered last (a render or a
// vertical render); true when one was running. The cancelled operation then
// answers its cancellation text.
bool cancel_export();

}  // namespace sorvane::native
