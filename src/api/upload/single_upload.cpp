// The single-PUT path of `upload_video`: one upload address, then the whole
// file streamed to it, each step with its own attempts.
#include "api/api_connection.h"
#include "api/failure_texts.h"
#include "api/upload/storage_transfer.h"
#include "api/upload/video_upload.h"
#include "common/utf8_text.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace sorvane::api::upload {
namespace {

using std::chrono::milliseconds;

// Each wait table holds kAttempts - 1 entries, read at index attempt - 2: the second attempt waits
// for entry 0, the third for entry 1. Raising the count means lengthening both tables, or the
// index runs past their end.
constexpr int kAttempts = 3;
constexpr milliseconds kAddressWaits[] = {2000ms, 4000ms};
constexpr milliseconds kPutWaits[] = {3000ms, 9000ms};
constexpr std::size_t kExcerptChars = 200;

// Retries lost connections, unreadable bodies and refusals alike, keeping the latest cause in
// last_error for the final text. It waits 2 s before the second attempt and 4 s before the third;
// a 401 in a readable envelope ends the loop early.
UploadOutcome<UploadUrlResponse> request_upload_address(const VideoUpload& upload, const ApiConnection& api) {
  std::string last_error;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) upload.settings.wait(kAddressWaits[attempt - 2]);
    auto reply = with_auth(api.request("POST", "/api/customers/" + upload.customer_segment + "/video"),
                           upload.auth_token)
                     .send();
    if (!reply) {
      last_error = network_error_text(reply.error());
      continue;
    }
    const std::string body = reply_body_for<UploadUrlResponse>(*reply);
    auto envelope = read_api_response<UploadUrlResponse>(body);
    if (!envelope) {
      last_error = fmt::format("Status {}: {}", status_text(reply->status),
                               common::first_scalars(body, kExcerptChars));
      continue;
    }
    if (reply->is_success() && envelope->success) {
      if (envelope->data) return std::move(*envelope->data);
      continue;
    }
    last_error = api_error_message("prepare video upload", reply->status, envelope->error, envelope->errors, body);
    // Each attempt carries the same auth_token, so going on would only resend the sign-in that was
    // just refused.
    if (reply->status == 401) break;
  }
  return common::unexpected("Failed to get upload URL: " + last_error);
}

std::string public_address(const UploadUrlResponse& grant) {
  if (grant.public_url) return *grant.public_url;
  return fmt::format("{}/{}", public_storage_base(), grant.video_path);
}

}  // namespace

// Asks for one address and reuses it for each PUT attempt, so a retry here does not go back to the
// service. One client, with the single-PUT time limit, carries both the address request and the
// file; failing to build it is reported as an error value instead of an exception.
UploadOutcome<UploadResult> upload_video_single(const VideoUpload& upload) {
  std::shared_ptr<shell::HttpClient> client;
  try {
    client = std::make_shared<shell::HttpClient>(
        transfer_client(upload.settings.single_put_timeout));
  } catch (const std::exception& error) {
    return common::unexpected(std::string(error.what()));
  }
  const ApiConnection api(client, upload.settings.api_base_url);
  auto grant = request_upload_address(upload, api);
  if (!grant) return common::unexpected(std::move(grant).error());

  const StoragePut put{grant->upload_url,
                       {"Content-Type: video/mp4"},  // Content-Length comes from the file size
                       upload.settings.extra_ca_file};
  const std::function<void(std::size_t)> on_chunk = [&](std::size_t bytes) {
    upload.progress.add_bytes_uploaded(bytes);
  };
  std::string last_error;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) upload.settings.wait(kPutWaits[attempt - 2]);
    // A failed attempt may already have counted bytes; starting again from 0 keeps them from being
    // added to those of the next one.
    upload.progress.set_bytes_uploaded(0);
    // Opened anew for each attempt, because put_file_range sends from the current position and a
    // failed transfer leaves that part-way through the file.
    UploadFile file = open_for_upload(upload.file.path);
    if (!file) {
      last_error = fmt::format("Failed to open file: {}", std::strerror(errno));
      continue;
    }
    auto reply = put_file_range(*client, put, file.get(), upload.file.size, on_chunk);
    if (!reply) {
      last_error = "Network error: " + reply.error();
      continue;
    }
    // A status outside 200..299 uses up an attempt, a 4xx as much as a 5xx.
    if (!reply->is_success()) {
      last_error = fmt::format("Upload failed ({}): {}", status_text(reply->status), byte_excerpt(reply->body, 200));
      continue;
    }
    upload.progress.set_bytes_uploaded(upload.file.size);
    return UploadResult{true, public_address(*grant)};
  }
  return common::unexpected(fmt::format("Upload failed after {} attempts: {}. File preserved at: {}", kAttempts,
                                        last_error, upload.file.path_text));
}

}  // namespace sorvane::api::upload
