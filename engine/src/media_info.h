// Facts about one media file: its length, and the metadata record the core
// reads (duration, has_video, width, height, fps).
#pragma once

#include <string>

namespace sorvane::engine {

// The file's length in seconds; 0 when it opens but states none; -1 when it
// cannot be read (never NaN, which a caller cannot tell from a length).
double media_duration_seconds(const std::string& path);

// The compact JSON record. An unreadable file still gives a record: no
// video, sizes and rate 0, duration 0. Width and height are the displayed
// size (display rotation applied).
std::string media_metadata_json(const std::string& path);

}  // namespace sorvane::engine
