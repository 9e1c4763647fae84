// Thumbnails and filmstrips: JPEG stills of a video file's frames, with the
// entry points' codes and messages.
#pragma once

#include <cstdint>

namespace sorvane::engine {

// 0 written; -1 no frame within 0.5 s of the time, or the file not written
// (a line says why); -2 the picture could not be encoded.
int32_t generate_thumbnail(const char* video_path, const char* output_path, double time_seconds,
                           int32_t max_size);

// The number of frame_NNNN.jpg files written (named by the position of
// their time), or -1 when the file has no positive duration.
int32_t generate_filmstrip(const char* video_path, const char* output_folder, int32_t frame_count,
                           int32_t max_size);

}  // namespace sorvane::engine
