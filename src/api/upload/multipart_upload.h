#pragma once
// The resumable multipart path of `upload_video`: initiate with the service,
// presign part addresses ten at a time, PUT 5 MiB parts collecting their
// ETags (the state file rewritten after each), complete; abort after a
// failure the service marked final. A later call for the same customer and
// file resumes with the parts still missing.
#include "api/api_connection.h"
#include "api/upload/upload_state.h"
#include "api/upload/video_upload.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sorvane::api::upload {

// How a failed presign, part or complete step reports to the failure policy.
struct MultipartStepError {
  // The service will not take the upload any more: its last answer was a
  // 4xx other than 401 (an expired sign-in keeps the upload resumable).
  bool non_retryable = false;
  std::string message;
};

UploadOutcome<UploadResult> upload_video_multipart(const VideoUpload& upload);

// The numbers 1..parts not yet listed in `completed`, ascending.
std::vector<std::uint64_t> remaining_part_numbers(std::uint64_t parts, const std::vector<CompletedPart>& completed);

// The steps, each on the call's client and service connection.
struct MultipartCall {
  const VideoUpload& upload;
  const shell::HttpClient& client;
  const ApiConnection& api;
};

UploadOutcome<MultipartUploadState> new_multipart_state(const MultipartCall& call, std::uint64_t parts);
common::Expected<std::map<std::string, std::string>, MultipartStepError> presign_parts(
    const MultipartCall& call, const MultipartUploadState& state, const std::vector<std::uint64_t>& batch);
common::Expected<std::string, MultipartStepError> upload_part(const MultipartCall& call, std::uint64_t part_number,
                                                              const std::string& url);
common::Expected<std::string, MultipartStepError> complete_multipart(const MultipartCall& call,
                                                                     const MultipartUploadState& state);
// Nothing on success, else why not.
std::optional<std::string> abort_multipart_upload(const MultipartCall& call, const std::string& upload_id,
                                                  const std::string& key);

}  // namespace sorvane::api::upload
