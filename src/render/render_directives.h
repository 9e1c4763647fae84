#pragma once
// The cinematic directives of a render request as the render worker hands
// them to the engine bridge: the ending style code, the song plan, the
// transitions and the replay. Derived once, when the render is accepted.
#include <cstdint>
#include <optional>
#include <vector>

#include "native/render_arguments.h"
#include "render/sequence_render_options.h"

namespace sorvane::render {

struct RenderDirectives {
  int32_t ending_style = 0;  // 0 fade to black, 1 with music swell, 2 hard end
  std::optional<native::SongPlan> songs;
  std::optional<std::vector<native::TransitionEntry>> transitions;
  std::optional<native::ReplayParams> replay;
};

// "hard" 2, "fade_black_music_swell" 1, anything else (or none) 0.
int32_t ending_style_code(const std::optional<std::string>& ending_style);

// Two or more songs with as many switch times, the first 0, strictly rising,
// finite and not negative, no empty path; otherwise none (a length mismatch
// of two given lists is logged, every other fallback is silent).
std::optional<native::SongPlan> song_plan(const SequenceRenderOptions& options);

// One entry per given transition; the first is always a hard cut, later ones
// fade only for the kind "fade"; durations that are not finite and positive
// become 0.
std::optional<std::vector<native::TransitionEntry>> transition_entries(
    const std::optional<std::vector<ClipTransitionOption>>& transitions);

// None for a negative clip index; a style outside 0..2 is logged and made 0.
std::optional<native::ReplayParams> replay_params(const SequenceRenderOptions& options);

RenderDirectives render_directives(const SequenceRenderOptions& options);

// Whether the render carries any cinematic directive: a canopy start or end, the
// replay, transitions, songs or an ending other than fade to black.
bool has_cinematic_directives(const SequenceRenderOptions& options, const RenderDirectives& directives);

}  // namespace sorvane::render
