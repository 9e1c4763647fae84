#pragma once
// The cinematic arguments of the music renders, prepared for the engine:
// only values the engine can act on cross; anything else is dropped to its
// "none" form with a warning, so a bad directive never fails a render.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::native {

// The optional slow-motion replay. A negative clip_index means no replay.
struct ReplayParams {
  double at_secs = 0.0;     // in the clip's source seconds
  double slomo_secs = 0.0;  // length of the slowed section
  double speed = 0.0;       // playback speed of the slowed section
  int32_t clip_index = -1;  // 0-based
  int32_t slomo_style = 0;  // 0 replay after, 1 inline, 2 inline repeated

  bool operator==(const ReplayParams&) const = default;
};

// What the engine receives when there is no replay: {0, 0, 0, -1, 0}.
inline constexpr ReplayParams kNoReplay{};

// One per clip: kind 1 fades into the clip, any other value is a hard cut.
struct TransitionEntry {
  double duration = 0.0;
  int32_t kind = 0;
};

// One entry per clip, or both empty (the engine then gets null arrays).
struct TransitionMarshal {
  std::vector<int32_t> kinds;
  std::vector<double> durations;
  bool empty() const { return kinds.empty(); }
};

// Songs of a multi-song edit and the edit seconds at which each starts.
struct SongPlan {
  std::vector<std::string> paths;
  std::vector<double> switch_times;
};

// Ready-to-send songs, or empty (count 0: the single music bed).
struct SongMarshal {
  std::vector<std::string> texts;
  std::vector<double> switch_times;
  bool empty() const { return texts.empty(); }
};

// The duck window sent to the engine; -1.0 and -1.0 mean none.
struct DuckWindow {
  double start = -1.0;
  double end = -1.0;
};

ReplayParams sanitize_replay(const std::optional<ReplayParams>& replay, size_t clip_count);
TransitionMarshal marshal_transitions(const std::optional<std::vector<TransitionEntry>>& entries,
                                      size_t clip_count);
SongMarshal marshal_song_segments(const std::optional<SongPlan>& plan);

// Both ends present and finite, start at least 0 and end after start; else none.
DuckWindow duck_window(std::optional<double> start, std::optional<double> end);

// A finite centre clamped to 0..1; a non-finite one becomes 0.5.
double sanitize_crop_centre(double centre);

}  // namespace sorvane::native
