/*
 * Renders vertical video through the native engine, either one range of one clip or a list of clip
 * ranges, and answers with the output path. Both entry points keep the same order: check the
 * inputs, prepare the output path, run the engine call in its turn, then confirm that a file was
 * written. The first refusal or engine error ends the call and becomes its error text. The turn is
 * kept in the shared RenderJobState, so the engine call must go through in_vertical_turn.
 */
#include "render/vertical_renders.h"

#include <sys/stat.h>

#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "common/real_format.h"
#include "common/white_space.h"
#include "native/render_operations.h"
#include "render/clip_validation.h"
#include "render/engine_clips.h"
#include "render/file_status.h"
#include "render/output_path_policy.h"
#include "render/output_roots.h"
#include "render/render_job_state.h"
#include "render/written_output.h"
#include "video/path_policy.h"

namespace sorvane::render {
namespace {

VerticalAnswer refuse(std::string text) { return common::unexpected(std::move(text)); }

// The reel's engine call, in its turn beside the render job.
native::Status in_vertical_turn(const std::function<native::Status()>& engine_call) {
  RenderJobState& state = render_job_state();
  state.begin_vertical_export();
  // The destructor ends the turn on each way out, including an exception from the engine call. The
  // guard is made only after begin_vertical_export has returned, so a begin that throws is not
  // matched by an end.
  struct EndTurn {
    RenderJobState& state;
    ~EndTurn() { state.end_vertical_export(); }
  } end_turn{state};
  return engine_call();
}

std::optional<std::string> check_reel_input(shell::AppHandle& app, const std::string& input_path,
                                            double trim_start, double trim_duration,
                                            const std::optional<std::string>& music_path) {
  if (common::is_blank(input_path)) return "Input path is empty";
  // The finite checks must precede the range checks: a NaN makes both `trim_start < 0.0` and
  // `trim_duration <= 0.0` false and would pass them.
  if (!std::isfinite(trim_start)) return fmt::format("Non-finite trim_start: {}", common::format_real_debug(trim_start));
  if (!std::isfinite(trim_duration)) {
    return fmt::format("Non-finite trim_duration: {}", common::format_real_debug(trim_duration));
  }
  if (trim_start < 0.0) return fmt::format("Negative trim_start: {}", common::format_fixed(trim_start, 2));
  // A start of 0.0 is accepted, but a duration of 0.0 is refused because the range would be empty.
  if (trim_duration <= 0.0) return fmt::format("Invalid trim_duration: {}", common::format_fixed(trim_duration, 2));
  // Whatever the reel reads ends up in a file the page can show.
  if (auto refusal = video::input_path_refusal(input_path, app)) return refusal;
  if (music_path) {
    if (auto refusal = video::input_path_refusal(*music_path, app)) return refusal;
  }
  // Looked up after the path policy, so a path the policy refuses gets the policy's text and not
  // "Input file not found".
  const auto entry = read_status(input_path);
  if (!entry) return fmt::format("Input file not found: {}", input_path);
  if (!S_ISREG(entry->st_mode)) return fmt::format("Input path is not a file: {}", input_path);
  return std::nullopt;
}

}  // namespace

VerticalAnswer render_vertical_reel(shell::AppHandle& app, const std::string& input_path, double trim_start,
                                    double trim_duration, const std::optional<std::string>& music_path,
                                    double music_offset, const std::string& output_path) {
  if (auto refused = check_reel_input(app, input_path, trim_start, trim_duration, music_path)) {
    return refuse(std::move(*refused));
  }
  if (auto refused = prepare_output_path(output_path, render_output_roots())) return refuse(std::move(*refused));
  native::Status rendered = in_vertical_turn([&] {
    return native::render_vertical_reel(input_path, music_path, output_path, trim_start, trim_duration,
                                        music_offset);
  });
  if (!rendered) return refuse(rendered.error());
  if (!output_written(output_path)) return refuse("Vertical reel output file not created");
  return output_path;
}

VerticalAnswer render_vertical_sequence(const VerticalSequenceRenderOptions& options) {
  if (options.clips.empty()) return refuse("No clips to render");
  if (auto refused = validate_vertical_clip_inputs(options.clips)) return refuse(std::move(*refused));
  if (auto refused = prepare_output_path(options.output_path, render_output_roots())) {
    return refuse(std::move(*refused));
  }
  // One centre per clip in clip order, because the engine call takes clips and centres as two
  // separate lists. Centres of 0.3, absent and 0.7 become 0.3, 0.5 and 0.7.
  std::vector<double> centres;
  centres.reserve(options.clips.size());
  for (const VerticalClipInfo& clip : options.clips) centres.push_back(clip.crop_center_x.value_or(0.5));
  native::Status rendered = in_vertical_turn([&] {
    return native::render_vertical_sequence(engine_clips(options.clips), centres, options.music_path,
                                            options.output_path, options.music_start_offset.value_or(0.0));
  });
  if (!rendered) return refuse(rendered.error());
  if (!output_written(options.output_path)) return refuse("Vertical sequence output file not created");
  return options.output_path;
}

}  // namespace sorvane::render
