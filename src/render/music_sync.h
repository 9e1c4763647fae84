#pragma once
// Placing a music track against a clip so that the track's drop lands on the
// freefall exit.
#include "state/music_sync.h"
#include "state/music_track.h"
#include "state/video_markers.h"

namespace sorvane::render {

// With d the clip's length (trim_out - trim_in): the drop lands at the exit
// (exit_time - trim_in, unchanged even when negative) or, without an exit,
// at a tenth of the clip; the music starts at drop_time - drop_lands_at and
// fades out 3 s before the end, neither earlier than 0 (a value that is not
// a number counts as 0). Pure computation; it cannot fail. A result that
// overflowed to infinity is written as null like any non-finite real.
state::MusicSync calculate_music_sync(const state::VideoMarkers& markers, const state::MusicTrack& track);

}  // namespace sorvane::render
