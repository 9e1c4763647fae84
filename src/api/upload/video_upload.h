#pragma once
// `upload_video`: one rendered video to the service's storage, answering its
// public address. Below 5 MiB one presigned PUT; from 5 MiB on resumable
// multipart (multipart_upload.h). Progress goes to the registry under the
// caller's progress id as bytes go.
#include "api/upload/upload_payloads.h"
#include "api/upload/upload_progress.h"
#include "api/upload/upload_settings.h"
#include "common/expected.h"
#include "shell/app_handle.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sorvane::api::upload {

template <typename T>
using UploadOutcome = common::Expected<T, std::string>;

// Files of this size or more go in parts of this size.
inline constexpr std::uint64_t kPartSize = 5'242'880;

// The video being sent, as found when the call began.
struct VideoFile {
  std::filesystem::path path;  // canonical, under an allowed root
  std::string path_text;       // as the caller gave it
  std::string name;            // last component, for log lines
  std::uint64_t size = 0;
  std::uint64_t mtime_ns = 0;
};

// One call of `upload_video`, as its steps share it.
struct VideoUpload {
  const UploadSettings& settings;
  std::string customer_id;       // as received (log lines, state file)
  std::string customer_segment;  // percent-encoded for request paths
  VideoFile file;
  std::optional<std::string> auth_token;
  UploadProgressTracker& progress;
};

UploadOutcome<UploadResult> upload_video(const UploadSettings& settings, const std::string& customer_id,
                                         const std::string& video_path,
                                         const std::optional<std::string>& auth_token,
                                         const std::optional<std::string>& progress_id);

// The command, with the process's settings.
UploadOutcome<UploadResult> upload_video_command(shell::AppHandle& app, const std::string& customer_id,
                                                 const std::string& video_path,
                                                 const std::optional<std::string>& auth_token,
                                                 const std::optional<std::string>& progress_id);

// The single-PUT path for files below kPartSize.
UploadOutcome<UploadResult> upload_video_single(const VideoUpload& upload);

// The first `max_bytes` bytes of `body`, cut back to the last whole UTF-8
// character, bytes that are not UTF-8 replaced.
std::string byte_excerpt(std::string_view body, std::size_t max_bytes);

}  // namespace sorvane::api::upload
