// The service side of a multipart upload: initiate, presign_parts, complete
// and abort, all below the customer's path.
#include "api/failure_texts.h"
#include "api/upload/multipart_upload.h"
#include "common/json_writer.h"
#include "common/log.h"
#include "common/path_text.h"
#include "common/time_format.h"
#include "common/utf8_text.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace sorvane::api::upload {
namespace {

using std::chrono::milliseconds;

constexpr int kServiceAttempts = 3;
// One entry fewer than there are attempts, because the first attempt does not wait. Attempt 2
// reads index 0 (2000 ms) and attempt 3 reads index 1 (4000 ms). Raising kServiceAttempts without
// adding a wait would read past the end.
constexpr milliseconds kServiceWaits[] = {2000ms, 4000ms};
constexpr std::size_t kExcerptChars = 200;

// The segment is inserted as it stands, so it must already be fit for a path; customer_id is kept
// for records and logs.
std::string multipart_path(const MultipartCall& call, std::string_view step) {
  return fmt::format("/api/customers/{}/multipart/{}", call.upload.customer_segment, step);
}

// The writer is told the key order, so the order in which callers list their fields does not
// matter.
std::string body_of(const nlohmann::json& fields) {
  return common::write_json(fields, common::JsonKeyOrder::kByteOrder);
}

std::string unreadable(std::string_view what, const common::JsonReadError& error, std::string_view body) {
  return fmt::format("Failed to parse {} response: {} — body: {}", what, error.text(),
                     common::first_scalars(body, kExcerptChars));
}

// A 4xx answer means the service will not take the upload any more; an
// expired sign-in is the exception, since signing in again lets it go on.
bool is_final(long status) { return status >= 400 && status <= 499 && status != 401; }

}  // namespace

// Tries again after a lost connection and after a readable refusal other than 401 or 403. A
// refusal without a body, an unreadable body or a success without data ends the call at once. The
// returned state has no owner_nonce yet; upload_video_multipart sets it and saves the record.
UploadOutcome<MultipartUploadState> new_multipart_state(const MultipartCall& call, std::uint64_t parts) {
  const VideoUpload& upload = call.upload;
  std::string last_error;
  for (int attempt = 1; attempt <= kServiceAttempts; ++attempt) {
    if (attempt > 1) upload.settings.wait(kServiceWaits[attempt - 2]);
    auto reply = with_auth(call.api.request("POST", multipart_path(call, "initiate")), upload.auth_token).send();
    if (!reply) {
      last_error = "Failed to initiate multipart upload: " + reply.error().description;
      continue;
    }
    const std::string body = reply_body_for<MultipartInitResponse>(*reply);
    // Must come before parsing, or a refusal without a body would be reported as a parse failure
    // and lose its own text.
    if (auto bodiless = bodiless_refusal_text(*reply, body)) {
      return common::unexpected("Failed to initiate multipart upload: " + *bodiless);
    }
    auto envelope = read_api_response<MultipartInitResponse>(body);
    if (!envelope) return common::unexpected(unreadable("initiate", envelope.error(), body));
    if (reply->is_success() && envelope->success) {
      if (!envelope->data) return common::unexpected(std::string("Failed to initiate upload: no upload data returned"));
      MultipartUploadState state;
      state.customer_id = upload.customer_id;
      state.upload_id = envelope->data->upload_id;
      state.key = envelope->data->key;
      state.public_url = envelope->data->public_url;
      // These five fields, from video_path to total_parts, are what matches_file later compares.
      // If the file is modified between runs, its mtime differs and the stored upload is discarded
      // instead of resumed.
      state.video_path = common::path_to_text(upload.file.path);
      state.file_size = upload.file.size;
      state.file_mtime_ns = upload.file.mtime_ns;
      state.part_size = kPartSize;
      state.total_parts = parts;
      state.created_at = common::rfc3339_timestamp(std::chrono::system_clock::now());
      return state;
    }
    last_error =
        api_error_message("initiate multipart upload", reply->status, envelope->error, envelope->errors, body);
    // Another attempt would carry the same token, so these two refusals skip the remaining waits.
    if (reply->status == 401 || reply->status == 403) break;
  }
  return common::unexpected(std::move(last_error));
}

// Gives a map from part number, as text, to address. On failure the flag in MultipartStepError
// steers the caller: true makes handle_multipart_step_failure abort the upload if it still holds
// the slot, false keeps the saved parts for a resume.
common::Expected<std::map<std::string, std::string>, MultipartStepError> presign_parts(
    const MultipartCall& call, const MultipartUploadState& state, const std::vector<std::uint64_t>& batch) {
  const std::string request_body =
      body_of({{"key", state.key}, {"part_numbers", batch}, {"upload_id", state.upload_id}});
  MultipartStepError last;
  for (int attempt = 1; attempt <= kServiceAttempts; ++attempt) {
    if (attempt > 1) call.upload.settings.wait(kServiceWaits[attempt - 2]);
    auto reply = with_auth(call.api.request("POST", multipart_path(call, "presign_parts")).json_body(request_body),
                           call.upload.auth_token)
                     .send();
    if (!reply) {
      last = {false, "Failed to get presigned URLs: " + reply.error().description};
      continue;
    }
    const std::string body = reply_body_for<MultipartPresignResponse>(*reply);
    if (auto bodiless = bodiless_refusal_text(*reply, body)) {
      return common::unexpected(MultipartStepError{is_final(reply->status), "Failed to get presigned URLs: " + *bodiless});
    }
    auto envelope = read_api_response<MultipartPresignResponse>(body);
    if (!envelope) return common::unexpected(MultipartStepError{false, unreadable("presign", envelope.error(), body)});
    if (reply->is_success() && envelope->success) {
      auto addresses = envelope->data ? part_addresses(*envelope->data) : std::nullopt;
      if (!addresses) {
        return common::unexpected(MultipartStepError{false, "Failed to get presigned URLs: no URL data returned"});
      }
      return std::move(*addresses);
    }
    // Only the newest failure is kept, and its flag decides the outcome. Three 404 answers end as
    // final, but a 404 followed by two lost connections ends as resumable. A 401 stops at once and
    // stays resumable; a 403 stops at once and is final.
    last = {is_final(reply->status), api_error_message("get presigned upload URLs", reply->status, envelope->error,
                                                       envelope->errors, body)};
    if (reply->status == 401 || reply->status == 403) break;
  }
  return common::unexpected(std::move(last));
}

// Makes one attempt only. After a transient failure the saved record stays, and if it lists all
// the parts, the next run has none left to send and comes straight back here. The caller must sort
// completed_parts by part number first, since they are sent in the order they are held.
common::Expected<std::string, MultipartStepError> complete_multipart(const MultipartCall& call,
                                                                     const MultipartUploadState& state) {
  auto logger = log::logger(log::kApi);
  // Starts as an explicit array, because a default json value is null and would be written as null
  // if no part were added.
  nlohmann::json parts = nlohmann::json::array();
  for (const CompletedPart& part : state.completed_parts) {
    parts.push_back({{"etag", part.etag}, {"part_number", part.part_number}});
  }
  const std::string path = multipart_path(call, "complete");
  logger->info("📤 multipart/complete: POST {}{} (customer={} key={} parts={})", call.api.base_url(), path,
               call.upload.customer_id, state.key, parts.size());
  auto reply = with_auth(call.api.request("POST", path)
                             .json_body(body_of({{"key", state.key}, {"parts", parts}, {"upload_id", state.upload_id}})),
                         call.upload.auth_token)
                   .send();
  if (!reply) {
    logger->error("❌ multipart/complete network error: {}", reply.error().description);
    return common::unexpected(
        MultipartStepError{false, "Failed to complete multipart upload: " + reply.error().description});
  }
  const std::string body = reply_body_for<MultipartCompleteResponse>(*reply);
  logger->info("📤 multipart/complete response: status={} body_bytes={}", status_text(reply->status), body.size());
  if (auto bodiless = bodiless_refusal_text(*reply, body)) {
    return common::unexpected(MultipartStepError{is_final(reply->status), "Failed to complete multipart upload: " + *bodiless});
  }
  auto envelope = read_api_response<MultipartCompleteResponse>(body);
  if (!envelope) return common::unexpected(MultipartStepError{false, unreadable("complete", envelope.error(), body)});
  if (reply->is_success() && envelope->success) {
    if (!envelope->data) {
      return common::unexpected(MultipartStepError{false, "Failed to complete upload: no video URL returned"});
    }
    logger->info("✅ multipart/complete OK: video_url={}", envelope->data->public_url);
    return std::move(envelope->data->public_url);
  }
  return common::unexpected(MultipartStepError{
      is_final(reply->status),
      api_error_message("complete multipart upload", reply->status, envelope->error, envelope->errors, body)});
}

// Returns nullopt on success and the failure text otherwise. Success is judged by the HTTP status
// alone; the body is used only for the error message. Callers log a failure and carry on, so a
// failed abort does not stop them from dropping the local record.
std::optional<std::string> abort_multipart_upload(const MultipartCall& call, const std::string& upload_id,
                                                  const std::string& key) {
  auto reply = with_auth(call.api.request("POST", multipart_path(call, "abort"))
                             .json_body(body_of({{"key", key}, {"upload_id", upload_id}})),
                         call.upload.auth_token)
                   .send();
  if (!reply) return "Failed to abort multipart upload: " + reply.error().description;
  const std::string body = reply->text();
  if (!reply->is_success()) {
    return api_error_message("abort multipart upload", reply->status, std::nullopt, std::nullopt, body);
  }
  log::logger(log::kApi)->info("Aborted stale multipart upload for customer={} key={}", call.upload.customer_id, key);
  return std::nullopt;
}

// One address that is not a string rejects the whole reply. A missing part number is not noticed
// here: send_batch looks up part 7 under the key "7" and stops with no_address if it is absent.
std::optional<std::map<std::string, std::string>> part_addresses(const MultipartPresignResponse& payload) {
  if (!payload.presigned_urls.is_object()) return std::nullopt;
  std::map<std::string, std::string> addresses;
  for (const auto& [number, address] : payload.presigned_urls.items()) {
    if (!address.is_string()) return std::nullopt;
    addresses[number] = address.get<std::string>();
  }
  return addresses;
}

}  // namespace sorvane::api::upload
