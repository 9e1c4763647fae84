#pragma once
// How far each video upload has got, by progress id: written by the uploads
// as bytes go, read by `get_upload_progress` inline in the dispatcher.
// One mutex guards the map; four process-wide counters mirror the latest
// write of any upload, for the "__global__" id.
#include "common/json_fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace sorvane::api::upload {

struct UploadProgressInfo {
  std::uint64_t bytes_uploaded = 0;
  std::uint64_t bytes_total = 0;
  double percent = 0.0;  // 100 × uploaded ÷ total, capped at 100, never rounded
  std::optional<std::uint64_t> parts_completed;
  std::optional<std::uint64_t> parts_total;

  bool operator==(const UploadProgressInfo&) const = default;
};

constexpr auto json_record_of(std::type_identity<UploadProgressInfo>) {
  using namespace common;
  return json_record("UploadProgressInfo",
                     required_field("bytes_uploaded", &UploadProgressInfo::bytes_uploaded),
                     required_field("bytes_total", &UploadProgressInfo::bytes_total),
                     required_field("percent", &UploadProgressInfo::percent),
                     optional_field("parts_completed", &UploadProgressInfo::parts_completed),
                     optional_field("parts_total", &UploadProgressInfo::parts_total));
}

inline constexpr std::string_view kGlobalProgressId = "__global__";

// The write handle of one progress entry. Making one creates no entry; the
// first write does. Any thread.
class UploadProgressTracker {
 public:
  // The id trimmed of Unicode white space; absent or blank is "__global__".
  explicit UploadProgressTracker(const std::optional<std::string>& progress_id);

  const std::string& progress_id() const { return progress_id_; }

  void reset();
  void set_total(std::uint64_t total);
  // Both lower the count to the total when a total is known.
  void set_bytes_uploaded(std::uint64_t bytes);
  void add_bytes_uploaded(std::uint64_t bytes);  // saturates at 2^64 − 1
  // Takes back bytes counted by add_bytes_uploaded (a failed attempt's); stops at 0.
  void remove_bytes_uploaded(std::uint64_t bytes);
  // 0 makes both part counts absent.
  void set_parts_total(std::uint64_t parts);
  void set_parts_completed(std::uint64_t parts);  // lowered to the part total

  // A copy of the entry; never creates one. Without an entry: the mirrors
  // for "__global__", zeros for any other id.
  UploadProgressInfo info() const;

 private:
  std::string progress_id_;
};

// The part total of the latest write of any upload (0 when it had none).
std::uint64_t latest_parts_total();

// Command `get_upload_progress`.
UploadProgressInfo get_upload_progress(const std::optional<std::string>& progress_id);

}  // namespace sorvane::api::upload
