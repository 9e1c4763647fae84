/*
 * Turns optional render directives into values that fit the engine call. The functions are
 * independent of each other and answer a neutral value instead of an error, so the caller can send
 * the result without a check. Replay and transitions are judged against the number of clips, the
 * rest on their own values.
 */
#include "native/render_arguments.h"

#include <algorithm>
#include <cmath>

#include "common/log.h"
#include "common/real_format.h"
#include "native/engine_text.h"

namespace sorvane::native {

ReplayParams sanitize_replay(const std::optional<ReplayParams>& replay, size_t clip_count) {
  if (!replay) return kNoReplay;
  ReplayParams checked = *replay;
  auto log = log::logger(log::kNative);
  if (checked.slomo_style < 0 || checked.slomo_style > 2) {
    log->warn("⚠️ SLOMO STYLE CLAMPED: unknown slomo_style {} → 0 (replay_after)",
              checked.slomo_style);
    checked.slomo_style = 0;
  }
  // A negative index is the ordinary "no replay" form, hence no warning. It has to be caught
  // before the cast below, which would turn -1 into a huge size_t.
  if (checked.clip_index < 0) return kNoReplay;
  const bool usable = static_cast<size_t>(checked.clip_index) < clip_count &&
                      std::isfinite(checked.at_secs) && checked.at_secs >= 0.0 &&
                      std::isfinite(checked.slomo_secs) && checked.slomo_secs > 0.0 &&
                      std::isfinite(checked.speed) && checked.speed > 0.0;
  if (!usable) {
    log->warn(
        "⚠️ REPLAY IGNORED: invalid slomo replay (clip_index={}, at={}s, slomo={}s, speed={}) "
        "for {} clips — no replay",
        checked.clip_index, common::format_fixed(checked.at_secs, 2),
        common::format_fixed(checked.slomo_secs, 2), common::format_fixed(checked.speed, 2),
        clip_count);
    return kNoReplay;
  }
  return checked;
}

TransitionMarshal marshal_transitions(const std::optional<std::vector<TransitionEntry>>& entries,
                                      size_t clip_count) {
  if (!entries) return {};
  if (entries->size() != clip_count) {
    log::logger(log::kNative)
        ->warn("⚠️ TRANSITIONS IGNORED: clip_transitions has {} entries for {} clips — "
               "assembling all hard cuts",
               entries->size(), clip_count);
    return {};
  }
  const bool any_fade = std::any_of(entries->begin(), entries->end(),
                                    [](const TransitionEntry& entry) { return entry.kind != 0; });
  // Nothing but hard cuts is the same as no transitions, so the arrays stay empty.
  if (!any_fade) return {};
  TransitionMarshal marshal;
  for (const TransitionEntry& entry : *entries) {
    // Kinds 1, 1, 7 with durations 0.5, NaN, 0.3 become kinds 1, 1, 0 and durations 0.5, 0.0, 0.3;
    // both arrays keep one entry per clip.
    marshal.kinds.push_back(entry.kind == 1 ? 1 : 0);
    const bool usable = std::isfinite(entry.duration) && entry.duration > 0.0;
    marshal.durations.push_back(usable ? entry.duration : 0.0);
  }
  return marshal;
}

SongMarshal marshal_song_segments(const std::optional<SongPlan>& plan) {
  if (!plan || plan->paths.size() != plan->switch_times.size() || plan->paths.size() < 2) {
    return {};
  }
  SongMarshal marshal;
  for (const std::string& path : plan->paths) {
    Result<std::string> text = engine_text(path);
    // One unusable song drops the plan: the render keeps its single music bed.
    if (!text) return {};
    marshal.texts.push_back(std::move(text).value());
  }
  marshal.switch_times = plan->switch_times;
  return marshal;
}

DuckWindow duck_window(std::optional<double> start, std::optional<double> end) {
  // 2.0 and 5.0 pass; 5.0 and 5.0 give no window, as the end must lie strictly after the start.
  if (start && end && std::isfinite(*start) && std::isfinite(*end) && *start >= 0.0 &&
      *end > *start) {
    return {*start, *end};
  }
  return {};
}

double sanitize_crop_centre(double centre) {
  // std::clamp would let NaN through, so it is replaced first.
  if (!std::isfinite(centre)) return 0.5;
  return std::clamp(centre, 0.0, 1.0);
}

}  // namespace sorvane::native
