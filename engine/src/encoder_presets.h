// The "highest quality" export presets: H.264 (libx264 CRF 18) or HEVC
// (libx265 CRF 22), preset medium, BT.709 limited range; AAC 48 kHz stereo.
#pragma once

#include "av_handles.h"
#include "export_plan.h"
#include "status.h"

namespace sorvane::engine {

Result<CodecContextPtr> open_video_encoder(const VideoFormat& format, bool use_hevc,
                                           bool needs_global_header);
Result<CodecContextPtr> open_audio_encoder(bool needs_global_header);

}  // namespace sorvane::engine
