#include "video/video_metadata_command.h"

#include <utility>

#include "common/uuid.h"
#include "native/media_queries.h"
#include "video/asset_grant.h"
#include "video/file_presence.h"
#include "video/media_files.h"
#include "video/path_pieces.h"
#include "video/path_policy.h"

namespace sorvane::video {

common::Expected<state::VideoInfo, std::string> get_video_metadata(shell::AppHandle& app,
                                                                   const std::string& path) {
  // The clip is granted to the page's asset URL below: only a file the page
  // may name at all, and only one the engine reads as a recorded video.
  if (auto refusal = input_path_refusal(path, app)) return common::unexpected(std::move(*refusal));
  if (!metadata_readable(path)) return common::unexpected("Video file not found: " + path);
  auto metadata = native::get_video_metadata(path);
  if (!metadata) return common::unexpected(std::move(metadata).error());
  allow_resolved_asset_file(app, path, "video metadata");

  // Read again: the file may have changed while the engine read it.
  auto facts = video_file_facts(path);
  return state::VideoInfo{
      .id = common::new_uuid_v4(),
      .path = path,
      .filename = last_name_text(path),
      .duration = metadata->duration,
      .width = metadata->width,
      .height = metadata->height,
      .fps = metadata->fps,
      .created_at = facts ? std::move(facts->created_at) : std::string(),
      .qr_code = std::nullopt,
      .customer_id = std::nullopt,
      .customer_name = std::nullopt,
  };
}

}  // namespace sorvane::video
