/*
 * Turns the engine's JSON text into a VideoMetadata, keeping just the message text when reading
 * fails.
 */
#include "native/video_metadata.h"

#include "common/json_reader.h"

namespace sorvane::native {

Result<VideoMetadata> parse_video_metadata(std::string_view json) {
  auto read = common::read_json_text<VideoMetadata>(json);
  if (!read) return fail(read.error().text());
  return *read;
}

}  // namespace sorvane::native
