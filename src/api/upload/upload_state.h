#pragma once
// The resumable state of a multipart video upload: one small JSON file per
// customer and video file in `uploads` under the application data folder,
// rewritten after every part storage acknowledged. The file also holds the
// upload slot: the attempt whose owner nonce it names may go on writing.
#include "common/expected.h"
#include "common/json_fields.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace sorvane::api::upload {

struct CompletedPart {
  std::uint64_t part_number = 0;  // from 1
  std::string etag;               // without surrounding double quotes

  bool operator==(const CompletedPart&) const = default;
};

struct MultipartUploadState {
  std::string customer_id;
  std::string upload_id;
  std::string key;
  std::optional<std::string> public_url;
  std::string video_path;
  std::uint64_t file_size = 0;
  std::uint64_t part_size = 0;
  std::uint64_t total_parts = 0;
  std::vector<CompletedPart> completed_parts;
  std::string created_at;   // RFC 3339, when the upload was initiated
  std::string owner_nonce;  // empty: no owner recorded
  // The file's modification time (ns since 1970) when the upload began: a
  // re-render at the same path and size is another file. 0 in older files.
  std::uint64_t file_mtime_ns = 0;

  bool operator==(const MultipartUploadState&) const = default;
};

constexpr auto json_record_of(std::type_identity<CompletedPart>) {
  using namespace common;
  return json_record("CompletedPart", required_field("part_number", &CompletedPart::part_number),
                     required_field("etag", &CompletedPart::etag));
}

constexpr auto json_record_of(std::type_identity<MultipartUploadState>) {
  using namespace common;
  using S = MultipartUploadState;
  return json_record("MultipartUploadState",
                     required_field("customer_id", &S::customer_id),
                     required_field("upload_id", &S::upload_id),
                     required_field("key", &S::key),
                     optional_field("public_url", &S::public_url),
                     required_field("video_path", &S::video_path),
                     required_field("file_size", &S::file_size),
                     required_field("part_size", &S::part_size),
                     required_field("total_parts", &S::total_parts),
                     required_field("completed_parts", &S::completed_parts),
                     required_field("created_at", &S::created_at),
                     defaulted_field("owner_nonce", &S::owner_nonce),
                     defaulted_field("file_mtime_ns", &S::file_mtime_ns));
}

// A state file of this age or older is ignored (25 hours).
inline constexpr std::chrono::seconds kStaleUploadAge{90'000};

// <app data>/uploads/<customer id>.<digest of the video path>.json; the
// folder is made when missing. The 16:9 video and the 9:16 reel of one
// customer thus never share a file. A customer id holding "/" or NUL, or
// an empty one, is refused: it would name another file.
common::Expected<std::filesystem::path, std::string> upload_state_path(
    const std::optional<std::filesystem::path>& app_data_dir, const std::string& customer_id,
    const std::string& video_path);

// The record in the file; nothing for a missing, unreadable or invalid file
// and (logged) for one stale at `now`.
std::optional<MultipartUploadState> load_upload_state(
    const std::filesystem::path& path, std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Written whole to "<path>.tmp-<owner nonce>" and renamed over the file, so
// a reader sees the old or the new record, never a part of one.
std::optional<std::string> save_upload_state(const std::filesystem::path& path, const MultipartUploadState& state);

// Removes the file; every failure is ignored.
void clear_upload_state(const std::filesystem::path& path);

// Whether `nonce` holds the slot: the file is readable (age not tested) and
// names `nonce` or no owner.
bool owns_upload_slot(const std::filesystem::path& path, const std::string& nonce);

// Whole seconds from the RFC 3339 time stamp `text` (any offset) to `now`;
// nothing when it is not one.
std::optional<long long> age_in_seconds(std::string_view text,
                                        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace sorvane::api::upload
