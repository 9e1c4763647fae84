#include "video/verified_copy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>

#include "common/json_writer.h"
#include "common/log.h"
#include "common/path_text.h"
#include "common/real_format.h"
#include "platform/folders.h"
#include "video/byte_count.h"
#include "video/copy_name.h"
#include "video/copy_progress.h"
#include "video/destination_folder.h"
#include "video/path_pieces.h"
#include "video/path_policy.h"
#include "video/unique_fd.h"
#include "video/verification_queue.h"
#include "video/verified_copy_record.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

// Files read back at once while later ones are written: enough to keep a
// long clip's read-back going through the short files that follow it.
constexpr std::size_t kMaxFilesReadBack = 4;

struct CheckedSource {
  const std::string* as_sent;
  fs::path path;  // validated
  std::uint64_t size = 0;
};

std::uint64_t unix_ms_now() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

common::Expected<std::vector<CheckedSource>, std::string> check_sources(
    const std::vector<std::string>& files, const std::vector<fs::path>& roots) {
  std::vector<CheckedSource> sources;
  for (const std::string& file : files) {
    auto validated = validate_path(file, roots);
    if (!validated) return common::unexpected(std::move(validated).error());
    struct stat facts {};
    if (::stat(validated->c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
      return common::unexpected("Source file does not exist: " + file);
    }
    sources.push_back(CheckedSource{&file, std::move(*validated), static_cast<std::uint64_t>(facts.st_size)});
  }
  return sources;
}

}  // namespace

CopyJobResult copy_files_to_directory_blocking(shell::AppHandle* app, const std::vector<std::string>& files,
                                               const std::string& destination_dir,
                                               const std::optional<std::string>& copy_job_id,
                                               const CopyHooks* hooks) {
  if (files.empty()) return std::vector<CopiedMediaFile>{};
  const std::vector<fs::path> roots = safe_media_dirs(platform::app_data_dir());

  // Every copy is created relative to this descriptor: a folder swapped for a
  // link after the check cannot redirect them.
  auto opened = open_destination_folder(destination_dir, roots);
  if (!opened) return common::unexpected(std::move(opened).error());
  const UniqueFd folder = std::move(opened->fd);
  const fs::path destination = std::move(opened->path);
  const std::string destination_text = common::path_to_text(destination);
  auto sources = check_sources(files, roots);
  if (!sources) return common::unexpected(std::move(sources).error());

  std::uint64_t total_bytes = 0;
  for (const CheckedSource& source : *sources) total_bytes = saturating_add(total_bytes, source.size);
  CopyProgress progress(app, copy_job_id, total_bytes, sources->size());
  const auto& log = log::logger(log::kVideo);

  std::vector<CopiedMediaFile> copied;
  std::vector<RecordedCopy> recorded;  // what the card's record keeps of each
  std::uint64_t written_bytes = 0;  // of every file written in full so far
  std::uint64_t current_bytes = 0;  // of the file being written
  VerificationQueue verifying(
      folder.get(), kMaxFilesReadBack,
      [&](std::size_t index, const std::string& name, const FileCopyOutcome& outcome) {
        const CheckedSource& source = (*sources)[index];
        CopiedMediaFile file{*source.as_sent,       common::path_to_text(outcome.copy),
                             last_name_text(outcome.copy), source.size,
                             outcome.bytes_written, true,
                             outcome.mtime_preserved};
        if (app && copy_job_id) {
          emit_ignoring_failure(*app, kMediaCopyFileCompleteEvent,
                                common::to_json_value(MediaCopyFileComplete{*copy_job_id, file}));
        }
        log->info("  ⧗ copied {}/{}: {} ({} MB)", index + 1, sources->size(), name,
                  common::format_fixed(static_cast<double>(outcome.bytes_written) / 1e6, 1));
        copied.push_back(std::move(file));
        recorded.push_back(RecordedCopy{outcome.copy, outcome.bytes_written, source.path,
                                        outcome.source_mtime_ns, outcome.hash});
        progress.report(saturating_add(written_bytes, current_bytes), index + 1, name, true);
      });

  for (std::size_t i = 0; i < sources->size(); ++i) {
    const CheckedSource& source = (*sources)[i];
    const std::uint64_t position = i + 1;
    const std::optional<std::string> name = sanitised_copy_name(source.path);
    if (!name) {
      if (auto failure = verifying.finish()) return common::unexpected(std::move(*failure));
      return common::unexpected("Invalid source filename: " + *source.as_sent);
    }
    current_bytes = 0;
    FileCopyRequest request{source.path, source.size, folder.get(), destination, *name, unix_ms_now(),
                            [&](std::uint64_t file_bytes) {
                              current_bytes = file_bytes;
                              // Failures wait for the end of this file.
                              verifying.report_finished(false);
                              progress.report(saturating_add(written_bytes, file_bytes), position,
                                              *name, false);
                            },
                            hooks};
    auto written = write_copy(request);
    current_bytes = 0;
    // An earlier file's failure comes first; the file just written is then
    // deleted unreported with `written`.
    if (auto failure = verifying.report_finished(true)) return common::unexpected(std::move(*failure));
    if (!written) {
      if (auto failure = verifying.finish()) return common::unexpected(std::move(*failure));
      return common::unexpected(std::move(written).error());
    }
    written_bytes = saturating_add(written_bytes, written->bytes_written);
    verifying.add(i, *name, std::move(*written));
  }
  if (auto failure = verifying.finish()) return common::unexpected(std::move(*failure));
  const std::uint64_t copied_bytes = written_bytes;

  const double seconds = progress.elapsed_seconds();
  const double megabytes = static_cast<double>(copied_bytes) / 1e6;
  log->info("Copied {} media file(s) ({} MB) to {} in {}s ({} MB/s)", copied.size(),
            common::format_fixed(megabytes, 1), destination_text, common::format_fixed(seconds, 1),
            common::format_fixed(megabytes / seconds, 1));
  record_verified_copy_fingerprint(copied, recorded);
  return copied;
}

CopyJobResult copy_files_to_directory(shell::AppHandle& app, const std::vector<std::string>& files,
                                      const std::string& destination_dir,
                                      const std::optional<std::string>& copy_job_id) {
  try {
    return copy_files_to_directory_blocking(&app, files, destination_dir, copy_job_id);
  } catch (const std::exception& failure) {
    return common::unexpected(std::string("Copy task failed: ") + failure.what());
  }
}

}  // namespace sorvane::video
