/*
 * Turns the loose optional fields of a render request into the values the engine bridge takes.
 * render_directives gathers four conversions that read the request and do not depend on one
 * another. None of them reports an error to the caller: input that cannot be used becomes a plain
 * value or no directive, so a faulty song list does not refuse the render.
 */
#include "render/render_directives.h"

#include <cmath>

#include "common/log.h"

namespace sorvane::render {

int32_t ending_style_code(const std::optional<std::string>& ending_style) {
  // An empty optional is unequal to any text, so a missing style falls through to 0.
  if (ending_style == "hard") return 2;
  if (ending_style == "fade_black_music_swell") return 1;
  return 0;
}

std::optional<native::SongPlan> song_plan(const SequenceRenderOptions& options) {
  if (!options.music_paths || !options.music_switch_secs) return std::nullopt;
  const auto& paths = *options.music_paths;
  const auto& switches = *options.music_switch_secs;
  if (paths.size() != switches.size()) {
    log::logger(log::kRender)->warn(
        "⚠️ MULTI-SONG IGNORED: music_paths ({}) and music_switch_secs ({}) length mismatch — "
        "falling back to the single music bed",
        paths.size(), switches.size());
    return std::nullopt;
  }
  // The size test comes first because it also keeps front() off an empty list.
  if (paths.size() < 2 || switches.front() != 0.0) return std::nullopt;
  for (size_t i = 1; i < switches.size(); ++i) {
    // Written as a negated `>` so that NaN fails too, since comparisons with it are false. Times
    // 0, 30, 30 fail at the repeat.
    if (!(switches[i] > switches[i - 1])) return std::nullopt;
  }
  // Still needed after the rising test: 0, 20, infinity rises strictly and is stopped here.
  for (double at : switches) {
    if (!std::isfinite(at) || at < 0.0) return std::nullopt;
  }
  for (const std::string& path : paths) {
    if (path.empty()) return std::nullopt;
  }
  return native::SongPlan{paths, switches};
}

std::optional<std::vector<native::TransitionEntry>> transition_entries(
    const std::optional<std::vector<ClipTransitionOption>>& transitions) {
  if (!transitions) return std::nullopt;
  std::vector<native::TransitionEntry> entries;
  entries.reserve(transitions->size());
  for (size_t i = 0; i < transitions->size(); ++i) {
    const ClipTransitionOption& t = (*transitions)[i];
    // Duration and kind are settled separately: a "fade" of -1 s at index 2 becomes {0.0, 1}, and
    // a "fade" of 0.5 s at index 0 becomes {0.5, 0}.
    const double duration = std::isfinite(t.duration_secs) && t.duration_secs > 0.0 ? t.duration_secs : 0.0;
    const int32_t kind = i > 0 && t.kind == "fade" ? 1 : 0;
    entries.push_back({duration, kind});
  }
  return entries;
}

std::optional<native::ReplayParams> replay_params(const SequenceRenderOptions& options) {
  if (options.replay_clip_index < 0) return std::nullopt;
  int32_t style = options.slomo_style;
  if (style < 0 || style > 2) {
    log::logger(log::kRender)->warn("⚠️ SLOMO STYLE CLAMPED: unknown slomo_style {} → 0 (replay_after)", style);
    style = 0;
  }
  return native::ReplayParams{options.replay_at_secs, options.replay_slomo_secs, options.replay_speed,
                              options.replay_clip_index, style};
}

RenderDirectives render_directives(const SequenceRenderOptions& options) {
  return {ending_style_code(options.ending_style), song_plan(options),
          transition_entries(options.clip_transitions), replay_params(options)};
}

bool has_cinematic_directives(const SequenceRenderOptions& options, const RenderDirectives& directives) {
  // Transitions count by being given at all: an empty list still yields a present, empty vector
  // and makes this true.
  return options.canopy_start_secs || options.canopy_end_secs || directives.replay ||
         directives.transitions || directives.songs || directives.ending_style != 0;
}

}  // namespace sorvane::render
