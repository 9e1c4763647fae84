#pragma once
// The videos and photos a scan answers, and how one file's entry is made.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/expected.h"
#include "common/json_fields.h"

namespace sorvane::video {

struct VideoFile {
  std::string path;      // as text, invalid UTF-8 replaced by U+FFFD
  std::string filename;  // last piece of the path, same replacement; "" when none
  std::uint64_t size_bytes = 0;
  std::string created_at;           // UTC "%Y-%m-%dT%H:%M:%S" of the modification time
  std::optional<double> duration;   // seconds; only full scans ask the engine

  bool operator==(const VideoFile&) const = default;
};

struct PhotoFile {
  std::string path;
  std::string filename;
  std::uint64_t size_bytes = 0;
  std::string created_at;

  bool operator==(const PhotoFile&) const = default;
};

struct ScanResult {
  std::vector<VideoFile> videos;
  std::vector<PhotoFile> photos;
};

constexpr auto json_record_of(std::type_identity<VideoFile>) {
  using namespace common;
  return json_record("VideoFile", required_field("path", &VideoFile::path),
                     required_field("filename", &VideoFile::filename),
                     required_field("size_bytes", &VideoFile::size_bytes),
                     required_field("created_at", &VideoFile::created_at),
                     optional_field("duration", &VideoFile::duration));
}

constexpr auto json_record_of(std::type_identity<PhotoFile>) {
  using namespace common;
  return json_record("PhotoFile", required_field("path", &PhotoFile::path),
                     required_field("filename", &PhotoFile::filename),
                     required_field("size_bytes", &PhotoFile::size_bytes),
                     required_field("created_at", &PhotoFile::created_at));
}

constexpr auto json_record_of(std::type_identity<ScanResult>) {
  using namespace common;
  return json_record("ScanResult", required_field("videos", &ScanResult::videos),
                     required_field("photos", &ScanResult::photos));
}

// The file's entry from its metadata (links followed), without a duration;
// the error is the system's text when the metadata cannot be read. On Linux
// the metadata always carries the modification time, so `created_at` is never
// left empty.
common::Expected<VideoFile, std::string> video_file_facts(const std::filesystem::path& path);
common::Expected<PhotoFile, std::string> photo_file_facts(const std::filesystem::path& path);

// video_file_facts plus the engine's duration; an engine that cannot read the
// video leaves the duration absent. Blocks until the engine answers.
common::Expected<VideoFile, std::string> get_video_file_info(const std::filesystem::path& path);

}  // namespace sorvane::video
