// Output pictures interleaved with mixed sound: each picture followed by
// the sound up to the next one, so the file stays interleaved and the mix
// reads its sources in step with the pictures.
#pragma once

#include <functional>

#include "sound_mix.h"
#include "timeline_writer.h"

namespace sorvane::engine {

// The picture of output frame `index`, or null for black; valid until the
// next call.
using PictureSource = std::function<Result<const AVFrame*>(int64_t index)>;

// Plays the writer's plan from its start to `total`. Without sound in the
// plan the mix is not read.
Status play_with_mix(TimelineWriter& writer, MediaTime total, const PictureSource& picture, SoundMix& mix);

}  // namespace sorvane::engine
