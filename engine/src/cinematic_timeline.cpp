/*
 * Lays the clips of an edit out in ticks and derives the times that the sound and the fades are
 * built from. A positive crossfade or a valid replay request selects the two-track layout, where
 * clips alternate tracks and may overlap; otherwise they follow one another on a single track.
 * Either walk advances a running time, appends placements, picture pieces and sound pieces, and
 * leaves its last value as the total. The derived times read those results, so they are worked out
 * last.
 */
#include "cinematic_timeline.h"

#include <algorithm>
#include <cmath>

#include "decimal_text.h"

namespace sorvane::engine {
namespace {

// Anything shorter than a tick is nothing on a 1/600 s timeline.
constexpr MediaTime kNothing{0};
// A replayed moment needs more room than this before the trim out.
constexpr MediaTime kLeastReplayRoom{60};  // 0.1 s

MediaTime half(MediaTime t) { return {t.ticks / 2}; }

// Entry i is the fade from clip i - 1 into clip i, so entry 0 stays zero. Both transition lists
// must cover every clip or no fade is made, and only kind 1 asks for one.
std::vector<MediaTime> requested_crossfades(const EditRequest& edit) {
  const size_t count = edit.clips.size();
  std::vector<MediaTime> fades(count);
  if (count < 2 || edit.transition_kinds.size() < count || edit.transition_durations.size() < count)
    return fades;
  for (size_t i = 1; i < count; ++i) {
    if (edit.transition_kinds[i] != 1) continue;
    const double seconds = edit.transition_durations[i];
    // A negative length becomes zero, and NaN or infinity never reaches the conversion to ticks.
    fades[i] = std::isfinite(seconds) ? media_time_from_seconds(std::max(seconds, 0.0)) : kNothing;
  }
  return fades;
}

// cut_replay divides by the speed and converts the other values to ticks, so zero, negative or
// non-finite numbers have to be refused before it runs.
bool replay_is_on(const EditRequest& edit) {
  const ReplayRequest& r = edit.replay;
  return r.clip >= 0 && r.clip < static_cast<int>(edit.clips.size()) && std::isfinite(r.length) &&
         r.length > 0 && std::isfinite(r.speed) && r.speed > 0 && std::isfinite(r.position) &&
         r.position >= 0;
}

ReplayStyle replay_style(int code) {
  if (code == 1) return ReplayStyle::inline_once;
  if (code == 2) return ReplayStyle::inline_repeat;
  return ReplayStyle::after;
}

std::string seconds_text(MediaTime t) { return decimal_text(to_seconds(t)); }

// Where the replayed moment lies in one clip, once it fits.
struct ReplayCut {
  MediaTime source_start, span, slowed;
};

// Answers nothing, and says so in a message, when 0.1 s or less is left between the moment and the
// trim out. Otherwise the span is cut to what the clip still holds: with a trim out at 15 s,
// position 14.5, length 2 and speed 0.5 ask for 1 s of source, get 0.5 s, and play for 1 s.
std::optional<ReplayCut> cut_replay(const EditRequest& edit, int index, ReplayStyle style,
                                    std::vector<std::string>& messages) {
  const ReplayRequest& request = edit.replay;
  const ClipFacts& clip = edit.clips[index];
  const MediaTime s = clip.start, e = clip.start + clip.duration;
  // A moment before the trim in moves up to it, which makes the lead-in of an inline replay zero.
  const MediaTime r = std::max(media_time_from_seconds(request.position), s);
  if (e - r <= kLeastReplayRoom) {
    messages.push_back("Slomo replay skipped: exit SOURCE second " + decimal_text(request.position) +
                       "s is outside clip " + std::to_string(index) + "'s trimmed source window [" +
                       seconds_text(s) + ", " + seconds_text(e) +
                       ") — replayAtSecs must be a source/trim-space second (trim_in + buildup), "
                       "not a composition second");
    return std::nullopt;
  }
  const MediaTime span = std::min(e - r, media_time_from_seconds(request.length * request.speed));
  // Derived from the span after cutting, not from the requested length, so the playback rate holds
  // even when the clip ran short.
  const MediaTime slowed = media_time_from_seconds(to_seconds(span) / request.speed);
  messages.push_back("Slomo replay placed: clip " + std::to_string(index) + ", source second " +
                     seconds_text(r) + "s (window [" + seconds_text(s) + ", " + seconds_text(e) +
                     ")), span " + seconds_text(span) + "s → " + seconds_text(slowed) +
                     "s of timeline at " + decimal_text(request.speed) + "x, style " +
                     std::to_string(static_cast<int>(style)) +
                     " (0=replay_after 1=inline 2=inline_repeat)");
  return ReplayCut{r, span, slowed};
}

ClipPlacement placement_of(int index, const ClipFacts& clip, int track, MediaTime at,
                           MediaTime duration, MediaTime fade_in) {
  ClipPlacement placement;
  placement.clip = index;
  placement.track = track;
  placement.start = at;
  placement.duration = duration;
  if (clip.has_video) {
    placement.width = clip.width;
    placement.height = clip.height;
    placement.quarter_turns = clip.quarter_turns;
  }
  placement.fade_in = fade_in;
  return placement;
}

// Walks the clips with t at the end of what is laid so far and starts each clip earlier by its
// fade. Neighbours sit on opposite tracks, so the overlap never puts both on one track. Every clip
// gets a placement here, even one without a picture, and derive_times relies on that to index
// placements by clip number.
void lay_out_two_tracks(const EditRequest& edit, CinematicTimeline& timeline) {
  const std::vector<MediaTime> fades = requested_crossfades(edit);
  const bool replay_on = replay_is_on(edit);
  const ReplayStyle style = replay_style(edit.replay.style);
  MediaTime t{0};
  for (int i = 0; i < static_cast<int>(edit.clips.size()); ++i) {
    const ClipFacts& clip = edit.clips[i];
    const MediaTime s = clip.start, d = clip.duration, e = s + d;
    const int track = i % 2;
    MediaTime fade = kNothing;
    // Half of each neighbour is the limit, so a clip's own length can hold both its fade in and
    // its fade out. A 2 s fade asked between clips of 3 s and 10 s becomes min(2, 5, 1.5) = 1.5 s.
    if (i > 0) fade = std::max(kNothing, std::min({fades[i], half(d), half(edit.clips[i - 1].duration)}));
    t = t - fade;

    std::optional<ReplayCut> replay;
    if (replay_on && i == edit.replay.clip) replay = cut_replay(edit, i, style, timeline.messages);
    // A clip without a picture takes the plain branch even when a cut was found, since there is
    // nothing to slow.
    const bool inline_replay = replay && clip.has_video && style != ReplayStyle::after;

    MediaTime extra = kNothing;
    if (inline_replay) {
      // Lead-in at speed, the moment slowed, then the rest (from the
      // moment's end, or the moment again at speed for a repeat).
      const MediaTime lead_in = replay->source_start - s;
      const MediaTime rest_from =
          style == ReplayStyle::inline_once ? replay->source_start + replay->span : replay->source_start;
      const MediaTime slowed_at = t + lead_in, rest_at = t + lead_in + replay->slowed;
      // Playing once swaps the span for its slowed form, while repeating adds the slowed form on
      // top. For a 5 s clip with a 1 s moment at 2 s and half speed, once gives 2 + 2 + 2 = 6 s,
      // so 1 s extra; repeat gives 2 + 2 + 3 = 7 s, so 2 s extra.
      extra = style == ReplayStyle::inline_once ? replay->slowed - replay->span : replay->slowed;
      if (lead_in > kNothing) {
        timeline.pictures.push_back({i, track, t, lead_in, s, lead_in});
        if (clip.has_audio) timeline.sounds.push_back({i, track, t, lead_in, s});
      }
      // No sound piece goes with this one: the clip's sound stops at the moment and resumes at
      // rest_at.
      timeline.pictures.push_back({i, track, slowed_at, replay->slowed, replay->source_start, replay->span});
      if (e - rest_from > kNothing) {
        timeline.pictures.push_back({i, track, rest_at, e - rest_from, rest_from, e - rest_from});
        if (clip.has_audio) timeline.sounds.push_back({i, track, rest_at, e - rest_from, rest_from});
      }
      ClipPlacement placement = placement_of(i, clip, track, t, d + extra, fade);
      placement.replay_source_start = replay->source_start;
      placement.replay_source_span = replay->span;
      timeline.placements.push_back(placement);
    } else {
      ClipPlacement placement = placement_of(i, clip, track, t, d, fade);
      if (clip.has_video) {
        timeline.pictures.push_back({i, track, t, d, s, d});
        if (replay) {
          placement.replay_source_start = replay->source_start;
          placement.replay_source_span = replay->span;
          // Makes segment_length() cover the slowed copy, which bed_in needs if this is the clip
          // it is measured from.
          placement.replay_timeline = replay->slowed;
        }
      }
      if (clip.has_audio) timeline.sounds.push_back({i, track, t, d, s});
      timeline.placements.push_back(placement);
    }
    t = t + d + extra;

    if (replay && !inline_replay && clip.has_video && replay->slowed > kNothing) {
      // The slowed copy plays without the clip's sound.
      timeline.pictures.push_back({i, track, t, replay->slowed, replay->source_start, replay->span});
      // The next clip's fade is now taken back from the end of the copy, not from the end of the
      // clip.
      t = t + replay->slowed;
    }
  }
  timeline.total = t;
}

// A clip without a picture gets no placement but still takes up its duration, so placement indices
// can fall behind clip numbers. That is why derive_times sums durations for this layout.
void lay_out_one_track(const EditRequest& edit, CinematicTimeline& timeline) {
  MediaTime t{0};
  for (int i = 0; i < static_cast<int>(edit.clips.size()); ++i) {
    const ClipFacts& clip = edit.clips[i];
    if (clip.has_video) {
      timeline.placements.push_back(placement_of(i, clip, 0, t, clip.duration, kNothing));
      timeline.pictures.push_back({i, 0, t, clip.duration, clip.start, clip.duration});
    }
    if (clip.has_audio) timeline.sounds.push_back({i, 0, t, clip.duration, clip.start});
    t = t + clip.duration;
  }
  timeline.total = t;
}

MediaTime sum_of_durations(const EditRequest& edit, int from, int to) {  // clips [from, to)
  MediaTime sum{0};
  for (int i = std::max(from, 0); i < to && i < static_cast<int>(edit.clips.size()); ++i)
    sum = sum + edit.clips[i].duration;
  return sum;
}

// Takes the last o clips as outro and the n before them as content. With five 4 s clips on one
// track, one intro and one outro, o = 1, n = 4 and g = 1: the music ends at 20 - 4 = 16 s, the bed
// comes in at 8 s and the last content clip starts at 12 s.
void derive_times(const EditRequest& edit, CinematicTimeline& timeline) {
  const int count = static_cast<int>(edit.clips.size());
  const int o = std::clamp(edit.outro_count, 0, count);
  const int n = count - o;
  // Keeps g among the content clips. The test comes first because std::clamp needs its upper bound
  // to be no lower than its lower one, which fails when n is 0.
  const int g = n - 1 < 0 ? 0 : std::clamp(edit.intro_count, 0, n - 1);
  timeline.outro_count = o;
  timeline.content_count = n;
  const auto& placed = timeline.placements;
  const int placed_count = static_cast<int>(placed.size());
  if (timeline.two_track) {
    // With a crossfade into the outro this is where the fade begins, since the placement already
    // starts earlier by the overlap.
    timeline.music_end = o >= 1 && n < placed_count ? placed[n].start : timeline.total;
    timeline.bed_in = g < placed_count ? placed[g].start + placed[g].segment_length() : MediaTime{0};
    timeline.last_content_start = n >= 1 && n - 1 < placed_count ? placed[n - 1].start : MediaTime{0};
  } else {
    timeline.music_end = timeline.total - sum_of_durations(edit, n, count);
    timeline.bed_in = sum_of_durations(edit, 0, g + 1);
    timeline.last_content_start = n < 2 ? MediaTime{0} : sum_of_durations(edit, 0, n - 1);
  }
}

}  // namespace

CinematicTimeline lay_out_edit(const EditRequest& edit) {
  CinematicTimeline timeline;
  const std::vector<MediaTime> fades = requested_crossfades(edit);
  // Fades of zero length do not count. A valid replay request is enough even if cut_replay later
  // skips it for lack of room.
  timeline.two_track = replay_is_on(edit) ||
                       std::any_of(fades.begin(), fades.end(), [](MediaTime f) { return f > kNothing; });
  if (timeline.two_track)
    lay_out_two_tracks(edit, timeline);
  else
    lay_out_one_track(edit, timeline);
  derive_times(edit, timeline);
  return timeline;
}

}  // namespace sorvane::engine
