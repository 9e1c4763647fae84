#pragma once
// The command that exports a clip's telemetry as a sidecar file for the
// service's detection corpus, and the folder the sidecars live in.
#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>

#include "common/expected.h"
#include "common/json_fields.h"
#include "shell/app_handle.h"

namespace sorvane::analysis {

// The size cap the command passes to the sidecar writer (25 MiB); the
// telemetry upload refuses larger files.
inline constexpr std::uint64_t kTelemetrySidecarCap = 26'214'400;

struct GpmfExportResult {
  std::string path;  // absolute; invalid UTF-8 replaced by U+FFFD
  std::uint64_t size_bytes = 0;
};

constexpr auto json_record_of(std::type_identity<GpmfExportResult>) {
  return common::json_record("GpmfExportResult",
                             common::required_field("path", &GpmfExportResult::path),
                             common::required_field("size_bytes", &GpmfExportResult::size_bytes));
}

// "sorvane-telemetry-exports" inside the private per-user temporary folder,
// created when missing (0700) and checked to be a real folder of this user.
// Throws std::runtime_error with the cause when it cannot be had safely.
std::filesystem::path telemetry_export_dir();

// Command `export_gpmf_track` (argument `videoPath`, confined by the path
// policy): writes gpmf_<pid>_<ms>_<n>.gpmf into the export folder and
// answers its path and size, or an error text.
common::Expected<GpmfExportResult, std::string> export_gpmf_track(shell::AppHandle& app,
                                                                  const std::string& video_path);

}  // namespace sorvane::analysis
