// The levels of the cinematic render's sound over time: the music bed
// (silent, faded in after the intro, ducked under the canopy, faded out or
// swelled at the end, faded in again at song changes) and the clips' own
// sound (heard first, taken away when the music comes in, brought back for
// the canopy and the last clip). Pure: times in, envelopes and messages out.
#pragma once

#include <string>
#include <vector>

#include "gain_envelope.h"

namespace sorvane::engine {

inline constexpr double kBedLevel = 0.85;
inline constexpr double kDuckedLevel = 0.15;
inline constexpr double kSwellLevel = 1.0;

enum EndingStyle { kFadeBlack = 0, kFadeBlackMusicSwell = 1, kHardEnd = 2 };

// The timeline's times in seconds and its clip counts.
struct EditTimes {
  double total = 0;               // T
  double music_end = 0;           // M
  double bed_in = 0;              // F
  double last_content_start = 0;  // L
  int content_count = 0;          // n
  int outro_count = 0;            // o
};

struct BedRequest {
  double fade_out_at = 0;
  double duck_start = -1, duck_end = -1;
  int ending_style = kFadeBlack;
  bool duck_intro = false;
  std::vector<double> song_switches;  // one per song of a plan of two or more
};

struct SoundAutomation {
  GainEnvelope bed{0.0};
  GainEnvelope clip_sound{1.0};
  double fade_in_end = 0;  // A
  double music_tail = 0;
  std::vector<std::string> messages;  // printed in this order
};

SoundAutomation automate_sound(const EditTimes& times, const BedRequest& request);

}  // namespace sorvane::engine
