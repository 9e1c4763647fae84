#pragma once
// What a verified copy answers for each file, and the two events it sends
// the page while it runs.
#include <cstdint>
#include <string>
#include <type_traits>

#include "common/json_fields.h"

namespace sorvane::video {

inline constexpr const char* kMediaCopyProgressEvent = "media-copy-progress";
inline constexpr const char* kMediaCopyFileCompleteEvent = "media-copy-file-complete";

struct CopiedMediaFile {
  std::string source_path;  // exactly as the caller sent it: the page matches on it
  std::string path;         // the copy, as text (invalid UTF-8 replaced by U+FFFD)
  std::string filename;     // the copy's name, same replacement
  std::uint64_t source_size_bytes = 0;
  std::uint64_t size_bytes = 0;  // bytes written
  bool verified = false;         // true in every answer: a copy that fails is never reported
  bool mtime_preserved = false;

  bool operator==(const CopiedMediaFile&) const = default;
};

struct MediaCopyProgress {
  std::string job_id;
  double progress = 0;  // percent of the job's bytes, 0 to 100
  std::uint64_t copied_bytes = 0;
  std::uint64_t total_bytes = 0;
  std::uint64_t file_index = 0;  // from 1
  std::uint64_t total_files = 0;
  std::string current_file;  // sanitised name, before any collision suffix
  double bytes_per_second = 0;

  bool operator==(const MediaCopyProgress&) const = default;
};

struct MediaCopyFileComplete {
  std::string job_id;
  CopiedMediaFile file;
};

constexpr auto json_record_of(std::type_identity<CopiedMediaFile>) {
  using namespace common;
  using F = CopiedMediaFile;
  return json_record("CopiedMediaFile", required_field("source_path", &F::source_path),
                     required_field("path", &F::path), required_field("filename", &F::filename),
                     required_field("source_size_bytes", &F::source_size_bytes),
                     required_field("size_bytes", &F::size_bytes),
                     required_field("verified", &F::verified),
                     required_field("mtime_preserved", &F::mtime_preserved));
}

constexpr auto json_record_of(std::type_identity<MediaCopyProgress>) {
  using namespace common;
  using P = MediaCopyProgress;
  return json_record("MediaCopyProgress", required_field("job_id", &P::job_id),
                     required_field("progress", &P::progress),
                     required_field("copied_bytes", &P::copied_bytes),
                     required_field("total_bytes", &P::total_bytes),
                     required_field("file_index", &P::file_index),
                     required_field("total_files", &P::total_files),
                     required_field("current_file", &P::current_file),
                     required_field("bytes_per_second", &P::bytes_per_second));
}

constexpr auto json_record_of(std::type_identity<MediaCopyFileComplete>) {
  using namespace common;
  return json_record("MediaCopyFileComplete",
                     required_field("job_id", &MediaCopyFileComplete::job_id),
                     required_field("file", &MediaCopyFileComplete::file));
}

}  // namespace sorvane::video
