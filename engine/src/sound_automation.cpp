/*
 * Turns the times of an edit into two gain envelopes, one for the music bed and one for the clips'
 * own sound, plus messages for bed ramps that were left out. automate_sound() runs build_bed() and
 * then build_clip_sound(); both read the same times and request, and neither uses the other's
 * result. In the bed, the fade-in is placed first, the start of the music tail is derived next,
 * and the duck and song-change ramps are then fitted between the two or dropped.
 */
#include "sound_automation.h"

#include <algorithm>

#include "decimal_text.h"

namespace sorvane::engine {
namespace {

constexpr double kEndLength = 2.0;
constexpr double kDuckRamp = 0.5;
constexpr double kSongFadeIn = 0.4;
constexpr double kSlack = 0.01;

bool duck_window_valid(const BedRequest& r) {
  return r.duck_start >= 0 && r.duck_end >= 0 && r.duck_start < r.duck_end;
}

// The start of a ramp that ends at `end` and lasts at most `length`, never
// before `not_before`.
double last_stretch(double not_before, double end, double length) {
  return std::max(not_before, end - length);
}

void build_bed(const EditTimes& t, const BedRequest& r, SoundAutomation& out) {
  GainEnvelope& bed = out.bed;
  bed.set(0.0, 0.0);
  // Without a better place the fade-in takes the first 2 s. For bed_in 5 and two or more clips,
  // duck_intro gives 4.7 to 5.6, and otherwise it runs from 2.5 to 4.5, provided bed_in is at
  // least 2.5.
  double start = 0, length = 2.0;
  if (r.duck_intro && t.content_count >= 2) {
    start = std::max(t.bed_in - 0.3, 0.0);
    length = 0.9;
  } else if (t.bed_in - 2.5 >= 0 && t.content_count >= 2) {
    start = t.bed_in - 2.5;
  }
  bed.ramp(start, length, 0.0, kBedLevel);
  const double a = start + length;
  out.fade_in_end = a;

  const bool swell = r.ending_style == kFadeBlackMusicSwell;
  // The asked fade-out counts only if the fade-in is over by then. With music_end 60 and
  // fade_out_at 58 it lasts 2 s; a result of 0 or less sends an ending without swell to the
  // fallback fade below.
  const double fade_out_length =
      !swell && a <= r.fade_out_at ? std::min(t.music_end - r.fade_out_at, 3.0) : 0.0;
  out.music_tail = swell                  ? std::max(a, t.music_end - kEndLength)
                   : fade_out_length > 0 ? r.fade_out_at
                                         : t.music_end;

  if (fade_out_length > 0) bed.ramp(r.fade_out_at, fade_out_length, kBedLevel, 0.0);
  if (fade_out_length <= 0 && !swell) {
    const double end = t.outro_count == 0 ? t.total : t.music_end;
    // A late fade-in shortens this fade: with a = 9, end = 10 and a length of 2, it runs from 9 to
    // 10. If nothing is left, the test below drops it.
    const double s = last_stretch(a, end, t.outro_count == 0 ? kEndLength : 3.0);
    if (s < end) bed.ramp(s, end - s, kBedLevel, 0.0);
  }

  const bool duck_valid = duck_window_valid(r);
  if (duck_valid) {
    // The fall moves later to clear the fade-in, and the rise moves earlier to finish by the music
    // tail. With a = 4.5, a tail at 57 and a window of 3 to 20, the bed falls from 4.5 to 5 and
    // rises from 20 to 20.5.
    const double down = std::max(a, r.duck_start);
    const double up = std::min(out.music_tail - kDuckRamp, r.duck_end);
    if (down + kDuckRamp <= up) {
      bed.ramp(down, kDuckRamp, kBedLevel, kDuckedLevel);
      bed.ramp(up, kDuckRamp, kDuckedLevel, kBedLevel);
    } else {
      out.messages.push_back("Canopy duck skipped: window [" + decimal_text(r.duck_start) + ", " +
                             decimal_text(r.duck_end) + "] does not fit between fade-in end " +
                             decimal_text(a) + " and music tail " + decimal_text(out.music_tail));
    }
  }

  if (swell && t.outro_count == 0) {
    const double s = last_stretch(a, t.total, kEndLength);
    if (s < t.total) bed.ramp(s, t.total - s, kBedLevel, kSwellLevel);
  }

  if (r.song_switches.size() >= 2) {
    // Starts at 1 because the first song comes in with the main fade-in.
    for (size_t k = 1; k < r.song_switches.size(); ++k) {
      const double w = r.song_switches[k];
      const bool clear_of_duck = !duck_valid || w + kSongFadeIn <= r.duck_start || w >= r.duck_end;
      if (w >= a && w + kSongFadeIn <= out.music_tail && clear_of_duck)
        bed.ramp(w, kSongFadeIn, 0.0, kBedLevel);
      else
        out.messages.push_back("Song-switch fade-in skipped at " + decimal_text(w) +
                               "s (collides with another bed ramp); hard start");
    }
  }
}

void end_fade(const EditTimes& t, GainEnvelope& clip) {
  // An edit shorter than 2 s fades over its whole length.
  const double s = std::max(t.total - kEndLength, 0.0);
  clip.ramp(s, t.total - s, 1.0, 0.0);
}

void build_clip_sound(const EditTimes& t, const BedRequest& r, GainEnvelope& clip) {
  const int n = t.content_count, o = t.outro_count;
  if (n >= 2 && t.bed_in < t.music_end - kSlack) {
    clip.ramp(t.bed_in, 0.5, 1.0, 0.0);
    // The clips come back for the window only if it opens after the 0.5 s fall at bed_in has
    // ended, so the two ramps cannot overlap.
    if (r.duck_start >= 0 && r.duck_start < r.duck_end && r.duck_start > t.bed_in + 0.5) {
      clip.ramp(r.duck_start, 0.5, 0.0, 1.0);
      if (r.duck_end < t.last_content_start - 1.0) clip.ramp(r.duck_end, 0.5, 1.0, 0.0);
    }
    if (n != 2 && t.last_content_start > t.bed_in + kSlack) {
      clip.ramp(t.last_content_start, 1.5, 0.0, 1.0);
      if (o == 0) {
        // The closing fade waits for the 1.5 s rise to end: a last clip at 58 in a total of 60
        // gives h = 59.5 and a fade of half a second.
        const double h = last_stretch(t.last_content_start + 1.5, t.total, kEndLength);
        if (h < t.total) clip.ramp(h, t.total - h, 1.0, 0.0);
      }
      return;
    }
    if (o >= 1) clip.set(t.music_end, 1.0);  // the outro plays with its own sound
  } else if (n == 1) {
    if (o == 0) end_fade(t, clip);
    return;
  }
  if (o == 0 && t.bed_in >= t.total - kSlack) end_fade(t, clip);
}

}  // namespace

SoundAutomation automate_sound(const EditTimes& times, const BedRequest& request) {
  SoundAutomation out;
  build_bed(times, request, out);
  build_clip_sound(times, request, out.clip_sound);
  return out;
}

}  // namespace sorvane::engine
