#include "video/frame_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "common/log.h"
#include "common/path_text.h"
#include "common/real_format.h"
#include "native/engine_time.h"
#include "native/filmstrip_frames.h"
#include "native/media_queries.h"
#include "video/app_file_places.h"
#include "video/path_policy.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kFullSizePixels = 1920;
constexpr int32_t kThumbnailPixels = 320;
constexpr int32_t kFilmstripPixels = 160;
constexpr double kThumbnailSeconds = 1.0;
constexpr std::size_t kMaxStills = 24;
constexpr std::uint32_t kMaxFilmstripFrames = 240;

common::Unexpected<std::string> failure(std::string text) { return common::unexpected(std::move(text)); }

// Frame times are seconds from the clip's start; 0 is the first frame, and
// no clip reaches past the engine's longest media.
bool is_valid_time(double seconds) { return native::is_engine_seconds(seconds) && !(seconds < 0.0); }

// Confines the video to what the page may read (the allowed roots or what
// the operator picked; alike whether it exists or not), then the output to
// where the page keeps frames (app_file_places.h). The video's check resolves
// it only to look: the engine reads the path as sent.
FrameCommandResult<fs::path> confine_video_and_output(const shell::AppHandle& app, const std::string& video_path,
                                                      const std::string& output) {
  if (auto refusal = input_path_refusal(video_path, app)) return failure(std::move(*refusal));
  return confine_app_output(output, frame_files());
}

FrameCommandResult<fs::path> confine_video_and_output_folder(const shell::AppHandle& app,
                                                             const std::string& video_path,
                                                             const std::string& folder) {
  if (auto refusal = input_path_refusal(video_path, app)) return failure(std::move(*refusal));
  return confine_app_output_folder(folder, frame_files());
}

bool entry_exists(const fs::path& path) {
  std::error_code unreadable;  // what cannot be looked at was not written
  return fs::exists(path, unreadable);
}

std::string still_name(std::size_t position) { return fmt::format("still_{:04}.jpg", position); }

// How many stills are taken at once: each engine call decodes on threads
// of its own, so half the machine's threads keep every core busy.
std::size_t still_workers(std::size_t stills) {
  const std::size_t threads = std::max(2u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(threads / 2, 1, stills);
}

}  // namespace

FrameCommandResult<std::string> extract_frame(shell::AppHandle& app, const std::string& video_path,
                                              double timestamp, const std::string& output_path) {
  if (!is_valid_time(timestamp)) {
    return failure("Invalid frame timestamp: " + common::format_real_debug(timestamp));
  }
  auto output = confine_video_and_output(app, video_path, output_path);
  if (!output) return failure(std::move(output).error());
  auto made = native::generate_thumbnail(video_path, output->string(), kFullSizePixels, timestamp);
  if (!made) return failure(std::move(made).error());
  if (!entry_exists(*output)) return failure("Frame extraction failed");
  return common::path_to_text(*output);
}

FrameCommandResult<std::string> get_video_thumbnail(shell::AppHandle& app, const std::string& video_path,
                                                    const std::string& output_path) {
  auto output = confine_video_and_output(app, video_path, output_path);
  if (!output) return failure(std::move(output).error());
  auto made = native::generate_thumbnail(video_path, output->string(), kThumbnailPixels, kThumbnailSeconds);
  if (!made) return failure(std::move(made).error());
  if (!entry_exists(*output)) return failure("Thumbnail generation failed");
  return common::path_to_text(*output);
}

FrameCommandResult<std::vector<std::string>> extract_hero_stills(
    shell::AppHandle& app, const std::string& video_path, const std::string& output_dir,
    const std::vector<double>& timestamps) {
  if (timestamps.empty() || timestamps.size() > kMaxStills) {
    return failure(fmt::format("Invalid still timestamp count: {}", timestamps.size()));
  }
  for (double seconds : timestamps) {
    if (!is_valid_time(seconds)) {
      return failure("Invalid still timestamp: " + common::format_real_debug(seconds));
    }
  }
  auto folder = confine_video_and_output_folder(app, video_path, output_dir);
  if (!folder) return failure(std::move(folder).error());

  auto logger = log::logger(log::kVideo);
  // Each still is its own engine call (open, seek, decode from the keyframe
  // before it, encode): one keeps a core or two busy, so several run at once.
  std::vector<std::optional<native::Status>> made(timestamps.size());
  std::atomic<std::size_t> next{0};
  auto take_stills = [&] {
    for (std::size_t i = next++; i < timestamps.size(); i = next++) {
      const fs::path still = *folder / still_name(i + 1);
      try {
        made[i] = native::generate_thumbnail(video_path, still.string(), kFullSizePixels, timestamps[i]);
      } catch (const std::exception& error) {  // a helper thread must not end the process
        made[i] = native::fail(error.what());
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t k = 1; k < still_workers(timestamps.size()); ++k) helpers.emplace_back(take_stills);
    take_stills();
  }
  std::vector<std::string> stills;
  for (std::size_t i = 0; i < timestamps.size(); ++i) {
    const fs::path still = *folder / still_name(i + 1);
    if (!*made[i]) {
      logger->warn("Failed to extract still at {}s: {}", common::format_fixed(timestamps[i], 1), made[i]->error());
      continue;
    }
    if (entry_exists(still)) stills.push_back(common::path_to_text(still));
  }
  if (stills.empty()) return failure("Failed to extract any photo stills");
  logger->info("Extracted {} hero stills from {}", stills.size(), video_path);
  return stills;
}

FrameCommandResult<std::vector<std::string>> generate_filmstrip(shell::AppHandle& app,
                                                                const std::string& video_path,
                                                                const std::string& output_dir,
                                                                std::uint32_t frame_count,
                                                                double duration) {
  if (frame_count < 1 || frame_count > kMaxFilmstripFrames) {
    return failure(fmt::format("Invalid filmstrip frame count: {}", frame_count));
  }
  if (!std::isfinite(duration) || !(duration > 0.0)) {
    return failure("Invalid video duration: " + common::format_real_debug(duration));
  }
  auto folder = confine_video_and_output_folder(app, video_path, output_dir);
  if (!folder) return failure(std::move(folder).error());

  const auto count = static_cast<int32_t>(frame_count);
  auto logger = log::logger(log::kVideo);
  std::vector<std::string> cached = native::list_filmstrip_frames(*folder, count);
  if (cached.size() == frame_count) {
    logger->info("Filmstrip cache hit - returning {} cached frames", cached.size());
    return cached;
  }
  logger->info("Generating filmstrip with {} frames using native FFmpeg", frame_count);
  auto frames = native::generate_filmstrip(video_path, folder->string(), count, kFilmstripPixels);
  if (!frames) return failure(std::move(frames).error());
  logger->info("Generated {} filmstrip frames (native)", frames->size());
  return std::move(*frames);
}

}  // namespace sorvane::video
