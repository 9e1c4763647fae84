/*
 * Turns a path into the entry a scan lists: one stat call gives size and time, the path itself
 * gives the two texts. The video and photo builders share that step and pass its error on
 * unchanged. The entry with a duration starts from the plain video entry and then asks the engine.
 */
#include "video/media_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "common/path_text.h"
#include "common/time_format.h"
#include "native/media_queries.h"
#include "video/path_pieces.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

struct FileFacts {
  std::uint64_t size_bytes = 0;
  std::string created_at;
};

common::Expected<FileFacts, std::string> read_file_facts(const fs::path& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0) {
    return common::unexpected(std::error_code(errno, std::generic_category()).message());
  }
  // Whole seconds only: the nanoseconds are dropped, so files written within the same second get
  // equal time texts.
  const auto modified = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(facts.st_mtim.tv_sec)));
  return FileFacts{static_cast<std::uint64_t>(facts.st_size),
                   common::utc_format(modified, "%Y-%m-%dT%H:%M:%S")};
}

}  // namespace

common::Expected<VideoFile, std::string> video_file_facts(const fs::path& path) {
  auto facts = read_file_facts(path);
  if (!facts) return common::unexpected(std::move(facts).error());
  return VideoFile{common::path_to_text(path), last_name_text(path), facts->size_bytes,
                   std::move(facts->created_at), std::nullopt};
}

common::Expected<PhotoFile, std::string> photo_file_facts(const fs::path& path) {
  auto facts = read_file_facts(path);
  if (!facts) return common::unexpected(std::move(facts).error());
  return PhotoFile{common::path_to_text(path), last_name_text(path), facts->size_bytes,
                   std::move(facts->created_at)};
}

common::Expected<VideoFile, std::string> get_video_file_info(const fs::path& path) {
  auto video = video_file_facts(path);
  if (!video) return video;
  // No answer from the engine is still a success here; probe_videos is what leaves out videos
  // without a duration.
  if (const auto metadata = native::get_video_metadata(video->path)) {
    video->duration = metadata->duration;
  }
  return video;
}

}  // namespace sorvane::video
