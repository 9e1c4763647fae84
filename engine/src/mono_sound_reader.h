// The sound of a file's first audio stream over a range, as mono 32-bit
// float at a chosen rate, handed over chunk by chunk so that a long range
// never sits in memory. Channels are mixed to their average, so a stereo
// recording of one tone reads the level of each channel.
#pragma once

#include <cstddef>
#include <functional>

#include "source_clip.h"
#include "status.h"

namespace sorvane::engine {

using MonoSoundSink = std::function<void(float* samples, size_t count)>;

// Reads [start, end) seconds of `clip`'s sound (which must exist). Fails
// only when decoding cannot begin; a read that breaks off later ends the
// range there, as a damaged file is measured as far as it plays.
Status read_mono_sound(SourceClip& clip, double start, double end, int rate,
                       const MonoSoundSink& sink);

}  // namespace sorvane::engine
