#pragma once
// The payload records of the storage-address and multipart replies, read
// from the service's envelope, and the result record of the uploads.
#include "api/api_response.h"
#include "common/json_fields.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <type_traits>

namespace sorvane::api::upload {

// The answer of `upload_video`, `upload_photo` and `upload_thumbnail`.
struct UploadResult {
  bool success = true;
  std::string video_url;  // the public address of the object (video or image)
};

struct UploadUrlResponse {
  static constexpr ReplyBody kReplyBody = ReplyBody::kText;
  std::string upload_url;
  std::string video_path;
  std::optional<std::string> public_url;
};

struct MultipartInitResponse {
  static constexpr ReplyBody kReplyBody = ReplyBody::kText;
  std::string upload_id;
  std::string key;
  std::optional<std::string> public_url;
};

struct MultipartPresignResponse {
  static constexpr ReplyBody kReplyBody = ReplyBody::kText;
  nlohmann::ordered_json presigned_urls;  // part number in decimal -> address
};

struct MultipartCompleteResponse {
  static constexpr ReplyBody kReplyBody = ReplyBody::kText;
  std::string public_url;
  std::string video_path;
};

struct PhotoUploadUrlResponse {
  static constexpr ReplyBody kReplyBody = ReplyBody::kText;
  std::string upload_url;
  std::string public_url;
  std::string key;
};

constexpr auto json_record_of(std::type_identity<UploadResult>) {
  using namespace common;
  return json_record("UploadResult", required_field("success", &UploadResult::success),
                     required_field("video_url", &UploadResult::video_url));
}

constexpr auto json_record_of(std::type_identity<UploadUrlResponse>) {
  using namespace common;
  return json_record("UploadUrlResponse", required_field("upload_url", &UploadUrlResponse::upload_url),
                     required_field("video_path", &UploadUrlResponse::video_path),
                     optional_field("public_url", &UploadUrlResponse::public_url));
}

constexpr auto json_record_of(std::type_identity<MultipartInitResponse>) {
  using namespace common;
  return json_record("MultipartInitResponse", required_field("upload_id", &MultipartInitResponse::upload_id),
                     required_field("key", &MultipartInitResponse::key),
                     optional_field("public_url", &MultipartInitResponse::public_url));
}

constexpr auto json_record_of(std::type_identity<MultipartPresignResponse>) {
  using namespace common;
  return json_record("MultipartPresignResponse",
                     required_field("presigned_urls", &MultipartPresignResponse::presigned_urls));
}

constexpr auto json_record_of(std::type_identity<MultipartCompleteResponse>) {
  using namespace common;
  return json_record("MultipartCompleteResponse",
                     required_field("public_url", &MultipartCompleteResponse::public_url),
                     required_field("video_path", &MultipartCompleteResponse::video_path));
}

constexpr auto json_record_of(std::type_identity<PhotoUploadUrlResponse>) {
  using namespace common;
  return json_record("PhotoUploadUrlResponse", required_field("upload_url", &PhotoUploadUrlResponse::upload_url),
                     required_field("public_url", &PhotoUploadUrlResponse::public_url),
                     required_field("key", &PhotoUploadUrlResponse::key));
}

// The part addresses of a presign payload; nothing when the map holds a
// value that is not text (the payload is then unusable).
std::optional<std::map<std::string, std::string>> part_addresses(const MultipartPresignResponse& payload);

}  // namespace sorvane::api::upload
