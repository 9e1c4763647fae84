/*
 * Checks a rendered video and its customer id, then sends the file by one of two routes chosen by
 * size. upload_video_command supplies the default settings to upload_video, which has find_video
 * turn the caller's path into a VideoFile. That file, the encoded customer id and the progress
 * tracker are bundled into one VideoUpload for the chosen route. A failed check returns its error
 * text before either route is entered.
 */
#include "api/upload/video_upload.h"

#include "api/upload/multipart_upload.h"
#include "api/url_encoding.h"
#include "common/log.h"
#include "common/path_text.h"
#include "common/utf8_text.h"
#include "video/path_policy.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace sorvane::api::upload {
namespace fs = std::filesystem;
namespace {

// Falls back to the whole path when there is no last component, as in "/a/b/", or when it is not
// valid UTF-8.
std::string file_name_of(const std::string& path_text) {
  const fs::path name = fs::path(path_text).filename();
  const std::string text = name.string();
  return text.empty() || !common::is_valid_utf8(text) ? path_text : text;
}

// The video at `path_text`, confined to the allowed roots; the error is the
// command's text. Outside the roots the answer is the same whether the file
// exists or not.
UploadOutcome<VideoFile> find_video(const UploadSettings& settings, const std::string& path_text) {
  if (auto refusal = video::read_path_refusal(path_text, settings.allowed_roots)) {
    return common::unexpected(std::move(*refusal));
  }
  struct stat status {};
  if (::stat(path_text.c_str(), &status) != 0) {
    return common::unexpected(
        fmt::format("Rendered video file not found: {}. The file may have been moved or deleted.", path_text));
  }
  auto resolved = video::validate_path(path_text, settings.allowed_roots);
  if (!resolved) return common::unexpected(std::move(resolved).error());
  // Checked again on the resolved path: that is the file the upload reads.
  if (::stat(resolved->c_str(), &status) != 0) {
    return common::unexpected(fmt::format("Failed to get file metadata: {}", std::strerror(errno)));
  }
  // Only for a regular file is st_size the length of its content, which the choice of route and
  // the progress total rely on.
  if (!S_ISREG(status.st_mode)) {
    return common::unexpected(fmt::format("Rendered video is not a regular file: {}", path_text));
  }
  VideoFile file;
  file.path = *resolved;
  file.path_text = path_text;
  // Named after the caller's path, not the resolved one, so a symbolic link shows under its own
  // name.
  file.name = file_name_of(path_text);
  file.size = static_cast<std::uint64_t>(status.st_size);
  // Seconds and nanoseconds are joined into one number: 3 s and 250 ns give 3,000,000,250.
  file.mtime_ns = static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1'000'000'000ULL +
                  static_cast<std::uint64_t>(status.st_mtim.tv_nsec);
  return file;
}

}  // namespace

// For "aé" (61 C3 A9) and a limit of 2, the byte at index 2 is a continuation byte, so the end
// moves back to 1 and "a" remains. Reading the byte at the limit is in range because shorter
// bodies have returned already.
std::string byte_excerpt(std::string_view body, std::size_t max_bytes) {
  if (body.size() <= max_bytes) return common::utf8_lossy(body);
  std::size_t end = max_bytes;
  // A cut inside a character drops that whole character.
  while (end > 0 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80) --end;
  return common::utf8_lossy(body.substr(0, end));
}

UploadOutcome<UploadResult> upload_video(const UploadSettings& settings, const std::string& customer_id,
                                         const std::string& video_path,
                                         const std::optional<std::string>& auth_token,
                                         const std::optional<std::string>& progress_id) {
  UploadProgressTracker progress(progress_id);
  // Runs before the checks, so a call that they refuse has reset its progress too.
  progress.reset();
  auto file = find_video(settings, video_path);
  if (!file) return common::unexpected(std::move(file).error());
  auto segment = id_segment(customer_id, "customer id");
  if (!segment) return common::unexpected(std::move(segment).error());
  progress.set_total(file->size);

  // 5,242,879 bytes still go as a single PUT, 5,242,880 as multipart.
  const bool single = file->size < kPartSize;
  log::logger(log::kApi)->info("Uploading video for customer={} file={} size={} bytes ({:.1f} MB) — {}",
                               customer_id, file->name, file->size, static_cast<double>(file->size) / 1e6,
                               single ? "single PUT" : "multipart (resumable)");
  // Segment and file are moved from here, so the log line that reads them has to come earlier. The
  // bundle refers to the settings and to the local tracker without owning them, so nothing may use
  // it after this call returns.
  const VideoUpload upload{settings, customer_id, std::move(*segment), std::move(*file), auth_token, progress};
  return single ? upload_video_single(upload) : upload_video_multipart(upload);
}

UploadOutcome<UploadResult> upload_video_command(shell::AppHandle&, const std::string& customer_id,
                                                 const std::string& video_path,
                                                 const std::optional<std::string>& auth_token,
                                                 const std::optional<std::string>& progress_id) {
  return upload_video(default_upload_settings(), customer_id, video_path, auth_token, progress_id);
}

}  // namespace sorvane::api::upload
