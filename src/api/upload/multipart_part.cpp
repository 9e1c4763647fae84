// One 5 MiB part to its presigned address, with up to five attempts; the
// progress goes back to the part's start after each failed one.
#include "api/api_error_message.h"
#include "api/upload/multipart_upload.h"
#include "api/upload/storage_transfer.h"
#include "common/log.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

namespace sorvane::api::upload {

namespace {

constexpr int kPartAttempts = 5;

}  // namespace

common::Expected<std::string, MultipartStepError> upload_part(const MultipartCall& call, std::uint64_t part_number,
                                                              const std::string& url) {
  const VideoUpload& upload = call.upload;
  const std::uint64_t offset = (part_number - 1) * kPartSize;
  const std::uint64_t length = std::min(kPartSize, upload.file.size - offset);
  const StoragePut put{url, {}, upload.settings.extra_ca_file};
  // Other parts may be in flight at the same time: each attempt counts
  // and takes back only its own bytes.
  std::uint64_t sent = 0;
  const std::function<void(std::size_t)> on_chunk = [&](std::size_t bytes) {
    sent += bytes;
    upload.progress.add_bytes_uploaded(bytes);
  };
  const auto take_back = [&] {
    upload.progress.remove_bytes_uploaded(sent);
    sent = 0;
  };
  std::string last_error;
  for (int attempt = 1; attempt <= kPartAttempts; ++attempt) {
    if (attempt > 1) {
      log::logger(log::kApi)->info("Retrying part {} for {} (attempt {}/{})", part_number, upload.file.name, attempt,
                                   kPartAttempts);
      upload.settings.wait(std::chrono::seconds(1LL << (attempt - 1)));
    }
    UploadFile file = open_for_upload(upload.file.path);
    if (!file) {
      last_error = fmt::format("Failed to open file: {}", std::strerror(errno));
      continue;
    }
    if (fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) != 0) {
      last_error = fmt::format("Failed to seek: {}", std::strerror(errno));
      continue;
    }
    auto reply = put_file_range(call.client, put, file.get(), length, on_chunk);
    if (!reply) {
      last_error = fmt::format("Part {} network error: {}", part_number, reply.error());
      take_back();
      continue;
    }
    if (!reply->is_success()) {
      last_error = fmt::format("Part {} failed ({})", part_number, status_text(reply->status));
      take_back();
      continue;
    }
    const auto etag = usable_etag(reply->etag);
    if (!etag) {
      // The part is not recorded, so its bytes do not count.
      take_back();
      return common::unexpected(MultipartStepError{false, "No ETag in upload response"});
    }
    log::logger(log::kApi)->info("Part {}/{} uploaded for {} (etag: {})", part_number, latest_parts_total(),
                                 upload.file.name, *etag);
    if (sent < length) upload.progress.add_bytes_uploaded(length - sent);
    return *etag;
  }
  return common::unexpected(MultipartStepError{
      false, fmt::format("Part {} failed after {} retries: {}", part_number, kPartAttempts, last_error)});
}

}  // namespace sorvane::api::upload
