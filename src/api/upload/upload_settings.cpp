#include "api/upload/upload_settings.h"

#include "api/api_base_url.h"
#include "common/utf8_text.h"
#include "platform/folders.h"
#include "platform/private_temp_dir.h"
#include "video/path_policy.h"

#include <cstdlib>
#include <thread>

namespace sorvane::api::upload {

namespace {

// The folder the telemetry sidecar export writes into.
constexpr const char* kTelemetryExportFolder = "sorvane-telemetry-exports";

std::filesystem::path telemetry_export_dir() {
  try {
    return platform::private_temp_dir() / kTelemetryExportFolder;
  } catch (const std::exception&) {
    // Without a safe temporary folder there is no export folder: the
    // containment check then refuses every telemetry file.
    return {};
  }
}

}  // namespace

UploadSettings default_upload_settings() {
  UploadSettings settings;
  settings.api_base_url = api_base_url();
  settings.app_data_dir = platform::app_data_dir();
  settings.allowed_roots = video::safe_media_dirs(settings.app_data_dir);
  settings.telemetry_export_dir = telemetry_export_dir();
  settings.wait = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
  return settings;
}

std::string public_storage_base() {
  const char* value = std::getenv("R2_PUBLIC_URL");
  if (value != nullptr && common::is_valid_utf8(value)) return value;
  return SORVANE_PUBLIC_STORAGE_URL;
}

}  // namespace sorvane::api::upload
