#pragma once
// What the uploads take from their surroundings, gathered so that tests can
// point them at a local service, a data folder of their own, and waits that
// do not sleep. The commands use default_upload_settings().
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::api::upload {

using namespace std::chrono_literals;

struct UploadSettings {
  std::string api_base_url;  // the service base address
  std::optional<std::filesystem::path> app_data_dir;
  // Files that may be uploaded lie under one of these.
  std::vector<std::filesystem::path> allowed_roots;
  // Where telemetry sidecar files are exported; only files inside go out.
  std::filesystem::path telemetry_export_dir;
  // The wait between attempts.
  std::function<void(std::chrono::milliseconds)> wait;
  // Each bounds one whole request (connect, send, answer).
  std::chrono::milliseconds single_put_timeout = 3600s;
  std::chrono::milliseconds multipart_request_timeout = 300s;
  std::chrono::milliseconds image_request_timeout = 120s;
  std::chrono::milliseconds telemetry_put_timeout = 600s;
  // A further certificate authority trusted by storage transfers (tests: the
  // local service's own); empty: the system's store alone.
  std::string extra_ca_file;
};

// The service base address of the process, the per-application data folder,
// the allowed media roots, the telemetry export folder in the private
// temporary folder, and real sleeps.
UploadSettings default_upload_settings();

// The public storage address objects are served under when the service names
// none: R2_PUBLIC_URL when set and valid UTF-8 (read at every call), else the
// built-in address (a build setting).
std::string public_storage_base();

}  // namespace sorvane::api::upload
