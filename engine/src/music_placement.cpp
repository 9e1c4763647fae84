/*
 * Turns an offset and song times into pieces, each cut to the shorter of the room on the timeline
 * and the sound left in its source. Times stay in seconds until add_piece rounds them to ticks.
 */
#include "music_placement.h"

#include <algorithm>

namespace sorvane::engine {
namespace {

void add_piece(std::vector<MusicPiece>& pieces, int source, double at, double length,
               double source_start) {
  const MusicPiece piece{source, media_time_from_seconds(at), media_time_from_seconds(length),
                         media_time_from_seconds(source_start)};
  // Drops empty and negative lengths: an offset of 50 into a 40 s file gives -10, so no piece is
  // added.
  if (piece.length.ticks > 0) pieces.push_back(piece);
}

}  // namespace

std::vector<MusicPiece> place_music(double offset, double music_end, double music_duration,
                                    const std::vector<SongTiming>& songs) {
  std::vector<MusicPiece> pieces;
  if (songs.size() < 2) {
    if (offset >= 0)
      add_piece(pieces, 0, 0.0, std::min(music_end, music_duration - offset), offset);
    else
      add_piece(pieces, 0, -offset, std::min(music_duration, music_end + offset), 0.0);
    return pieces;
  }
  for (size_t k = 0; k < songs.size(); ++k) {
    const double next = k + 1 < songs.size() ? songs[k + 1].switch_at : music_end;
    const double duration = songs[k].duration;
    if (k == 0 && offset < 0) {
      // With an offset of -2 and the next song at 10, a 30 s song starts at 2 and gets min(30, 8)
      // = 8 s.
      add_piece(pieces, 0, -offset, std::min(duration, offset + next), 0.0);
      continue;
    }
    const double start = std::max(songs[k].switch_at, 0.0);
    const double source_start = k == 0 ? std::max(offset, 0.0) : 0.0;
    add_piece(pieces, static_cast<int>(k), start,
              std::min(std::max(next - start, 0.0), duration - source_start), source_start);
  }
  return pieces;
}

}  // namespace sorvane::engine
