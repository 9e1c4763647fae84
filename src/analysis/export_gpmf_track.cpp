/*
 * Writes a clip's telemetry to a uniquely named sidecar in a per-user folder and reports where it
 * went. The path is checked before any folder is created, so a refused request leaves nothing
 * behind. The folder is then made ready, a name is drawn from the shared counter, and the write
 * runs as a blocking step. Failures at each of these stages come back as error text.
 */
#include "analysis/export_gpmf_track.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "analysis/blocking_step.h"
#include "analysis/telemetry_sidecar.h"
#include "common/log.h"
#include "common/path_text.h"
#include "platform/folders.h"
#include "platform/private_temp_dir.h"
#include "video/path_policy.h"

namespace sorvane::analysis {

namespace {

constexpr const char* kExportFolderName = "sorvane-telemetry-exports";

// Numbers the sidecars of this process; with the process id and the clock it
// keeps names apart even within one millisecond.
std::atomic<std::uint64_t> EXPORT_COUNTER{0};

std::uint64_t milliseconds_since_epoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 would turn into a huge number in the unsigned cast, so it counts as 0.
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::string sidecar_name(std::uint64_t n) {
  return "gpmf_" + std::to_string(::getpid()) + "_" + std::to_string(milliseconds_since_epoch()) + "_" +
         std::to_string(n) + ".gpmf";
}

}  // namespace

std::filesystem::path telemetry_export_dir() {
  const std::filesystem::path folder = platform::private_temp_dir() / kExportFolderName;
  // Creating first and accepting EEXIST leaves no gap between a check and the creation, and lets
  // concurrent exports share the folder.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw std::runtime_error(std::strerror(errno));
  // The parent is ours alone, yet a link or a file at this name is still refused.
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link fails the folder test below even when it
  // points to a folder.
  if (::lstat(folder.c_str(), &info) != 0) throw std::runtime_error(std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) throw std::runtime_error(common::path_to_text(folder) + " is not a folder");
  if (info.st_uid != ::geteuid()) throw std::runtime_error(common::path_to_text(folder) + " is owned by another user");
  return folder;
}

common::Expected<GpmfExportResult, std::string> export_gpmf_track(shell::AppHandle& app,
                                                                  const std::string& video_path) {
  // Outside what the page may read, the answer is the same whether the file
  // exists or not.
  if (auto refusal = video::input_path_refusal(video_path, app)) return common::unexpected(std::move(*refusal));
  // From here on the confined path is used, not the text the caller sent.
  auto source = video::confine_input_path(video_path, app);
  if (!source) return common::unexpected(std::move(source).error());

  std::filesystem::path folder;
  try {
    folder = telemetry_export_dir();
  } catch (const std::exception& e) {
    return common::unexpected(std::string("Failed to create telemetry export dir: ") + e.what());
  }
  // The atomic increment gives simultaneous exports different numbers, so their destinations
  // differ.
  const std::uint64_t n = EXPORT_COUNTER.fetch_add(1);
  const std::filesystem::path destination = folder / sidecar_name(n);

  // The result is nested: the outer error means the step itself failed, the inner one that the
  // writer did. Both must be ruled out before the byte count is read.
  auto written = blocking_step<common::Expected<std::uint64_t, std::string>>(
      run_step_in_place(), "Telemetry export task join error",
      [&] { return write_telemetry_sidecar(source->string(), destination.string(), kTelemetrySidecarCap); });
  if (!written) return common::unexpected(std::move(written).error());
  if (!*written) return common::unexpected(std::move(*written).error());

  const std::string path_text = common::path_to_text(destination);
  sorvane::log::logger(sorvane::log::kAnalysis)
      ->info("Exported GPMF telemetry sidecar {} ({} bytes)", path_text, **written);
  return GpmfExportResult{path_text, **written};
}

}  // namespace sorvane::analysis
