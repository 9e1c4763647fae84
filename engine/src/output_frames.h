// Frames in the output's own forms, allocated for writing.
#pragma once

#include "av_handles.h"
#include "export_plan.h"
#include "status.h"

namespace sorvane::engine {

// `samples` samples of 48 kHz stereo planar float (contents undefined).
Result<FramePtr> allocate_output_sound(int samples);

// One yuv420p picture of the output's size (contents undefined).
Result<FramePtr> allocate_output_picture(const VideoFormat& format);

}  // namespace sorvane::engine
