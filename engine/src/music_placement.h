// Where the music lies on the output timeline: one file from an offset
// (a negative offset starts it later than the picture), or a plan of songs
// that take over at given times. Music never loops; a file shorter than
// the edit leaves silence after its end, and an offset past its end leaves
// the bed silent.
#pragma once

#include <vector>

#include "media_time.h"

namespace sorvane::engine {

struct SongTiming {
  double switch_at = 0;  // output second at which the song takes over
  double duration = 0;   // the song's own length
};

struct MusicPiece {
  int source = 0;  // 0: the single file; k: song k of the plan
  MediaTime at, length, source_start;
};

// `music_end` is where the bed ends (M). With fewer than two songs the
// single file of `music_duration` is placed.
std::vector<MusicPiece> place_music(double offset, double music_end, double music_duration,
                                    const std::vector<SongTiming>& songs);

}  // namespace sorvane::engine
