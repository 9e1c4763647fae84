/*
 * Turns the music named in render options into paths of local files. Both localize_render_music
 * overloads make a MusicResolver, which asks local_music_file for each new path and writes the
 * answer back over the option. A regular file keeps its path; an https address goes to
 * fetch_service_track, which answers a cached copy or downloads one into a temporary sibling,
 * checks it for sound and publishes it under the cache name. The first refusal text stops the work
 * and goes back to the caller.
 */
#include "api/render_music.h"

#include "api/app_data_folder.h"
#include "api/branding_cache.h"
#include "api/cache_key.h"
#include "api/media_download.h"
#include "api/temporary_sibling.h"
#include "common/ascii_case.h"
#include "common/log.h"
#include "common/path_text.h"
#include "common/white_space.h"
#include "native/media_queries.h"
#include "render/file_status.h"

#include <sys/stat.h>

#include <map>

#include <fmt/format.h>

namespace sorvane::api {
namespace {

namespace fs = std::filesystem;

bool is_https_address(const std::string& text) { return common::starts_with_ascii_ignoring_case(text, "https://"); }

bool is_regular_file(const std::string& path) {
  const auto status = render::read_status(path);
  return status && S_ISREG(status->st_mode);
}

std::string download_failure_text(const DownloadFailure& failure) {
  switch (failure.step) {
    case DownloadFailure::Step::kStatus:
      return fmt::format("the service answered with status {}", failure.detail);
    case DownloadFailure::Step::kEmpty:
      return "the file is empty";
    default:
      return failure.detail;
  }
}

// A track is kept only when the engine hears sound in it: its first second
// decodes to at least one energy window ("[]" when the file has no audio).
std::optional<std::string> audio_kind_refusal(const fs::path& file) {
  auto energy = native::analyze_audio_energy(file.string(), 0.0, 1.0);
  if (!energy) return "it is not audio (" + energy.error() + ")";
  // An empty list is a successful answer from the engine, so the failure test above does not catch
  // it.
  if (common::trim_white_space(*energy) == "[]") return std::string("it holds no sound");
  return std::nullopt;
}

common::Expected<fs::path, std::string> cache_folder(const MusicFetchSettings& settings) {
  // A folder set by the caller is created with its parents when missing; one that already exists
  // is no error.
  if (!settings.cache_folder) {
    return ensure_app_data_subfolder("music_cache", "Failed to create music cache directory");
  }
  std::error_code failed;
  fs::create_directories(*settings.cache_folder, failed);
  if (failed) return common::unexpected(fmt::format("Failed to create music cache directory: {}", failed.message()));
  return *settings.cache_folder;
}

common::Expected<std::string, std::string> fetch_service_track(const std::string& address,
                                                               const MusicFetchSettings& settings) {
  auto log = log::logger(log::kApi);
  // Log lines and refusal texts use this shortened form; the full address goes only to the cache
  // name and the download.
  const std::string shown = address_for_log(address);
  auto folder = cache_folder(settings);
  if (!folder) return common::unexpected(std::move(folder).error());
  const fs::path destination =
      *folder / fmt::format("track_{}.{}", cache_key(address), cached_media_extension(address));
  struct stat facts {};
  // An empty or non-regular entry under the cache name counts as not cached and leads to a
  // download.
  if (::stat(destination.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size > 0) {
    if (!audio_kind_refusal(destination)) {
      log->info("Using cached music track: {}", common::path_to_text(destination));
      return common::path_to_text(destination);
    }
    // Kept by an older build that took any body: fetched again.
    log->warn("Cached music track {} holds no sound; fetching it again", common::path_to_text(destination));
  }
  log->info("Downloading music track from: {}", shown);
  auto file = TemporarySibling::create(destination);
  if (!file) return common::unexpected(fmt::format("Failed to write music track {}: {}", shown, file.error()));
  // plain_http_service stays empty, so https is required at every redirect too, and max_redirects
  // keeps its default of 5.
  DownloadLimits limits{settings.timeout, settings.max_bytes};
  limits.ca_file = settings.ca_file;
  auto bytes = download_into(address, *file, limits);
  if (!bytes) {
    return common::unexpected(
        fmt::format("Failed to download music track {}: {}", shown, download_failure_text(bytes.error())));
  }
  // Checked while the bytes are still in the temporary file, so a refused download never takes the
  // cache name, where later renders would look for it.
  if (auto wrong_kind = audio_kind_refusal(file->path())) {
    return common::unexpected(fmt::format("Refused the music track downloaded from {}: {}", shown, *wrong_kind));
  }
  // Replacing is needed because a copy rejected above may still hold this name.
  if (auto published = file->publish_replacing(); !published) {
    return common::unexpected(fmt::format("Failed to write music track {}: {}", shown, published.error()));
  }
  log->info("Music track cached at: {} ({} bytes)", common::path_to_text(destination), *bytes);
  return common::path_to_text(destination);
}

// Each address is fetched (or looked at) once per render, however often the
// bed repeats it.
class MusicResolver {
 public:
  explicit MusicResolver(const MusicFetchSettings& settings) : settings_(settings) {}

  // Rewrites `path` in place and returns nothing on success, or the refusal text with `path`
  // unchanged.
  std::optional<std::string> localize(std::string& path) {
    auto known = resolved_.find(path);
    if (known == resolved_.end()) {
      auto local = local_music_file(path, settings_);
      if (!local) return std::move(local).error();
      // Keyed by the path as the options gave it, so this must happen before `path` is overwritten
      // below. Failures are not remembered, since the callers stop at the first one.
      known = resolved_.emplace(path, *local).first;
    }
    path = known->second;
    return std::nullopt;
  }

 private:
  // Held by reference, so the settings must outlive the resolver; it lives only inside one
  // localize_render_music call.
  const MusicFetchSettings& settings_;
  std::map<std::string, std::string> resolved_;
};

std::optional<std::string> localize_main_track(std::optional<std::string>& music_path, MusicResolver& resolver) {
  // Dropped before resolving, because a blank path would otherwise be looked up as a track and
  // could refuse the render.
  if (music_path && common::is_blank(*music_path)) music_path.reset();
  if (!music_path) return std::nullopt;
  return resolver.localize(*music_path);
}

}  // namespace

common::Expected<std::string, std::string> local_music_file(const std::string& music_path,
                                                            const MusicFetchSettings& settings) {
  if (is_regular_file(music_path)) return music_path;
  if (is_https_address(music_path)) return fetch_service_track(music_path, settings);
  return common::unexpected(fmt::format(
      "Music track not found: {} (neither a file on this computer nor an https address)",
      address_for_log(music_path)));
}

std::optional<std::string> localize_render_music(render::SequenceRenderOptions& options,
                                                 const MusicFetchSettings& settings) {
  // One resolver serves both options: with music_path A and music_paths [A, B, A], A and B are
  // each resolved once and the repeats come from the map. A refusal at B leaves the entries before
  // it already rewritten, so the options should not be rendered after an error.
  MusicResolver resolver(settings);
  if (auto refused = localize_main_track(options.music_path, resolver)) return refused;
  if (options.music_paths) {
    for (std::string& path : *options.music_paths) {
      if (auto refused = resolver.localize(path)) return refused;
    }
  }
  return std::nullopt;
}

std::optional<std::string> localize_render_music(render::VerticalSequenceRenderOptions& options,
                                                 const MusicFetchSettings& settings) {
  MusicResolver resolver(settings);
  return localize_main_track(options.music_path, resolver);
}

}  // namespace sorvane::api
