#include "video/verified_copy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <variant>

#include "common/json_writer.h"
#include "common/log.h"
#include "common/path_text.h"
#include "common/real_format.h"
#include "platform/folders.h"
#include "video/byte_count.h"
#include "video/card_files.h"
#include "video/copy_destinations.h"
#include "video/copy_leftovers.h"
#include "video/copy_name.h"
#include "video/copy_progress.h"
#include "video/destination_folder.h"
#include "video/folder_walk.h"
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
  const std::string* as_sent;  // null for a card file the job added
  fs::path path;               // validated
  std::uint64_t size = 0;
  fs::path card_folder;        // of a card file: its folder below the card
};

std::uint64_t unix_ms_now() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

std::string os_error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

common::Expected<std::vector<CheckedSource>, std::string> check_sources(
    const std::vector<std::string>& files, const std::vector<fs::path>& roots) {
  std::vector<CheckedSource> sources;
  for (const std::string& file : files) {
    // One answer for a path outside, there or not.
    if (auto refusal = read_path_refusal(file, roots)) return common::unexpected(std::move(*refusal));
    auto validated = validate_path(file, roots);
    if (!validated) return common::unexpected(std::move(validated).error());
    struct stat facts {};
    if (::stat(validated->c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
      return common::unexpected("Source file does not exist: " + file);
    }
    sources.push_back(CheckedSource{&file, std::move(*validated), static_cast<std::uint64_t>(facts.st_size), {}});
  }
  return sources;
}

// The card's files besides the sources, appended to them. A card folder the
// listing could not read fails the job before anything is copied: a copy that
// left it out would let the card be taken for copied.
common::Expected<std::monostate, std::string> add_card_files(const std::vector<std::string>& files,
                                                             std::vector<CheckedSource>& sources) {
  const std::optional<fs::path> volume = source_volume(files.front());
  for (const std::string& file : files) {
    if (!volume || source_volume(file) != volume) {
      return common::unexpected("Cannot copy the card's other files: " + file + " is not on the card of " +
                                files.front());
    }
  }
  std::error_code error;
  const fs::path card = fs::canonical(*volume, error);
  if (error) return common::unexpected("Cannot copy the card's other files: " + error.message());
  auto listed = card_files(card);
  if (!listed) {
    return common::unexpected("Cannot copy the card's other files: could not read " +
                              walk_failures_text(listed.error()));
  }
  std::set<fs::path> taken;
  for (const CheckedSource& source : sources) taken.insert(source.path);
  for (CardFile& file : *listed) {
    if (taken.contains(file.path)) continue;
    fs::path card_folder = file.path.lexically_relative(card).parent_path();
    sources.push_back(CheckedSource{nullptr, std::move(file.path), static_cast<std::uint64_t>(file.facts.st_size),
                                    std::move(card_folder)});
  }
  return std::monostate{};
}

}  // namespace

CopyJobResult copy_files_to_directory_blocking(shell::AppHandle* app, const std::vector<std::string>& files,
                                               const std::string& destination_dir,
                                               const std::optional<std::string>& copy_job_id,
                                               bool include_card_files, const CopyHooks* hooks) {
  if (files.empty()) return std::vector<CopiedMediaFile>{};
  const std::vector<fs::path> picked = app ? app->picked_paths() : std::vector<fs::path>{};
  // Sources are read from wherever the page may read; copies are written
  // only where its flows copy cards.
  std::vector<fs::path> roots = safe_media_dirs(platform::app_data_dir());
  roots.insert(roots.end(), picked.begin(), picked.end());

  // Every copy is created relative to this descriptor: a folder swapped for a
  // link after the check cannot redirect them.
  auto opened = open_destination_folder(destination_dir, copy_destination_roots(picked));
  if (!opened) {
    if (opened.error() == kOutsideRootsText) return common::unexpected(copy_destination_refusal(destination_dir));
    return common::unexpected(std::move(opened).error());
  }
  const UniqueFd folder = std::move(opened->fd);
  const fs::path destination = std::move(opened->path);
  const std::string destination_text = common::path_to_text(destination);
  auto sources = check_sources(files, roots);
  if (!sources) return common::unexpected(std::move(sources).error());
  if (include_card_files) {
    if (auto added = add_card_files(files, *sources); !added) return common::unexpected(std::move(added).error());
  }
  // What a copy killed in this folder before left behind.
  remove_abandoned_copies(destination, false);

  std::uint64_t total_bytes = 0;
  for (const CheckedSource& source : *sources) total_bytes = saturating_add(total_bytes, source.size);
  CopyProgress progress(app, copy_job_id, total_bytes, sources->size());
  const auto& log = log::logger(log::kVideo);

  // The folders below "card_files" the card's other files go to, open for
  // the whole job (the verification holds their descriptors).
  std::map<fs::path, UniqueFd> card_folders;
  const auto folder_for = [&](const CheckedSource& source) -> common::Expected<int, int> {
    if (source.as_sent) return folder.get();
    const fs::path below = fs::path(kCardFilesFolder) / source.card_folder;
    if (auto found = card_folders.find(below); found != card_folders.end()) return found->second.get();
    auto made = open_folder_below(folder.get(), below);
    if (!made) return common::unexpected(made.error());
    return card_folders.emplace(below, std::move(*made)).first->second.get();
  };

  std::vector<CopiedMediaFile> copied;
  std::vector<RecordedCopy> recorded;  // what the card's record keeps of each
  std::uint64_t written_bytes = 0;  // of every file written in full so far
  std::uint64_t current_bytes = 0;  // of the file being written
  VerificationQueue verifying(
      kMaxFilesReadBack,
      [&](std::size_t index, const std::string& name,
          const FileCopyOutcome& outcome) -> std::optional<std::string> {
        const CheckedSource& source = (*sources)[index];
        // Only now, verified, does the copy take its name; a job's copies
        // are named in its order.
        auto placed = place_copy(outcome.folder_fd, outcome.temporary_name, name, unix_ms_now());
        // The name must survive a power cut as well as the bytes.
        const int error = !placed ? placed.error() : ::fsync(outcome.folder_fd) != 0 ? errno : 0;
        if (error != 0) {
          ::unlinkat(outcome.folder_fd, (placed ? *placed : outcome.temporary_name).c_str(), 0);
          return "Failed to copy " + common::path_to_text(source.path) + ": " + os_error_text(error);
        }
        const fs::path copy = outcome.copy.parent_path() / *placed;
        const std::string shown = common::path_to_text(fs::path(name));
        if (source.as_sent) {
          CopiedMediaFile file{*source.as_sent,          common::path_to_text(copy), last_name_text(copy),
                               source.size,              outcome.bytes_written,      true,
                               outcome.mtime_preserved};
          if (app && copy_job_id) {
            emit_ignoring_failure(*app, kMediaCopyFileCompleteEvent,
                                  common::to_json_value(MediaCopyFileComplete{*copy_job_id, file}));
          }
          copied.push_back(std::move(file));
        }
        log->info("  ⧗ copied {}/{}: {} ({} MB)", index + 1, sources->size(), shown,
                  common::format_fixed(static_cast<double>(outcome.bytes_written) / 1e6, 1));
        recorded.push_back(RecordedCopy{copy, outcome.bytes_written, source.path, outcome.source_mtime_ns,
                                        outcome.hash});
        progress.report(saturating_add(written_bytes, current_bytes), index + 1, shown, true);
        return std::nullopt;
      });

  for (std::size_t i = 0; i < sources->size(); ++i) {
    const CheckedSource& source = (*sources)[i];
    const std::uint64_t position = i + 1;
    // A card file keeps its own name, whatever bytes it is made of.
    const std::optional<std::string> name = source.as_sent ? sanitised_copy_name(source.path) : last_name(source.path);
    if (!name) {
      if (auto failure = verifying.finish()) return common::unexpected(std::move(*failure));
      return common::unexpected("Invalid source filename: " + *source.as_sent);
    }
    const auto into = folder_for(source);
    if (!into) {
      if (auto failure = verifying.finish()) return common::unexpected(std::move(*failure));
      return common::unexpected("Failed to copy " + common::path_to_text(source.path) + ": " +
                                os_error_text(into.error()));
    }
    const fs::path into_path = source.as_sent ? destination : destination / kCardFilesFolder / source.card_folder;
    const std::string shown = common::path_to_text(fs::path(*name));
    current_bytes = 0;
    FileCopyRequest request{source.path, source.size, *into, into_path, *name,
                            [&](std::uint64_t file_bytes) {
                              current_bytes = file_bytes;
                              // Failures wait for the end of this file.
                              verifying.report_finished(false);
                              progress.report(saturating_add(written_bytes, file_bytes), position,
                                              shown, false);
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
  if (recorded.size() > copied.size()) {
    log->info("  with {} other file(s) of the card in {}", recorded.size() - copied.size(), kCardFilesFolder);
  }
  record_verified_copy_fingerprint(
      copied, std::vector<RecordedCopy>(recorded.begin(), recorded.begin() + static_cast<std::ptrdiff_t>(copied.size())),
      std::vector<RecordedCopy>(recorded.begin() + static_cast<std::ptrdiff_t>(copied.size()), recorded.end()));
  return copied;
}

CopyJobResult copy_files_to_directory(shell::AppHandle& app, const std::vector<std::string>& files,
                                      const std::string& destination_dir,
                                      const std::optional<std::string>& copy_job_id,
                                      const std::optional<bool>& include_card_files) {
  try {
    return copy_files_to_directory_blocking(&app, files, destination_dir, copy_job_id,
                                            include_card_files.value_or(false));
  } catch (const std::exception& failure) {
    return common::unexpected(std::string("Copy task failed: ") + failure.what());
  }
}

}  // namespace sorvane::video
