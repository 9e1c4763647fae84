#pragma once
// Whether an opened file is a recorded video: a video stream with a real
// codec inside a real video container. FFmpeg also opens some text files as
// "video" (ANSI art, subtitles rendered as pictures, playlists and concat
// scripts that pull in other files); such a file is not a clip, and must
// never pass for one.
#include "av_handles.h"

namespace sorvane::engine {

bool is_recorded_video(const AVFormatContext* format, const AVStream* video);

}  // namespace sorvane::engine
