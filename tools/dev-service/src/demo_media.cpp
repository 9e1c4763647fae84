#include "demo_media.h"

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace sorvane::devservice {
namespace fs = std::filesystem;

const std::vector<DemoTrack>& demo_tracks() {
  static const std::vector<DemoTrack> tracks = {
      {"1", "Blue Sky Drop", "blue_sky_drop.m4a", 60, 6, 14, 22, 48},
      {"2", "Canopy Drift", "canopy_drift.m4a", 75, 8, 18, 28, 60},
      {"3", "Exit Rush", "exit_rush.m4a", 90, 5, 20, 30, 72},
  };
  return tracks;
}

namespace {

// A calm tone until the drop, then a pulsing lower tone, so the drop is heard.
std::vector<std::string> music_arguments(const DemoTrack& track) {
  const std::string source = fmt::format(
      "aevalsrc=0.25*sin(2*PI*440*t)*lt(t\\,{0})"
      "+0.5*sin(2*PI*220*t)*lt(mod(t\\,0.5)\\,0.12)*gte(t\\,{0}):s=44100:d={1}",
      track.drop_time, track.duration);
  return {"-f", "lavfi", "-i", source, "-c:a", "aac", "-b:a", "96k"};
}

std::vector<std::string> clip_arguments(const char* colour, double frequency) {
  return {"-f", "lavfi", "-i", fmt::format("color=c={}:s=1280x720:r=30:d=3", colour),
          "-f", "lavfi", "-i", fmt::format("sine=frequency={}:sample_rate=48000:d=3", frequency),
          "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
          "-c:a", "aac", "-shortest", "-movflags", "+faststart"};
}

std::vector<std::string> logo_arguments() {
  return {"-f", "lavfi", "-i", "color=c=0x0a84ff:s=256x256,format=rgba,"
          "drawbox=x=48:y=48:w=160:h=160:color=white@0.9:t=fill",
          "-frames:v", "1"};
}

std::vector<std::string> arguments_for(const std::string& name) {
  if (name == "intro.mp4") return clip_arguments("0x0a84ff", 660);
  if (name == "outro.mp4") return clip_arguments("0x1c1c1e", 330);
  if (name == "logo.png") return logo_arguments();
  for (const DemoTrack& track : demo_tracks()) {
    if (track.file_name == name) return music_arguments(track);
  }
  throw std::runtime_error("Failed to prepare demo media: unknown file " + name);
}

// Runs ffmpeg with an argument vector (never a shell) and waits for it.
void run_ffmpeg(std::vector<std::string> arguments, const fs::path& output) {
  arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
  arguments.push_back(output.string());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (const int error = posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ)) {
    throw std::runtime_error("Failed to start ffmpeg: " + std::string(std::strerror(error)));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("Failed to generate " + output.filename().string() + ": ffmpeg failed");
  }
}

}  // namespace

DemoMedia::DemoMedia(fs::path dir) : dir_(std::move(dir)) {}

fs::path DemoMedia::ensure(const std::string& name) {
  std::lock_guard lock(generating_);
  const fs::path target = dir_ / name;
  std::error_code error;
  if (fs::file_size(target, error) > 0 && !error) return target;
  const auto arguments = arguments_for(name);
  fs::create_directories(dir_);
  // Generated beside the target and renamed, so an interrupted run leaves no
  // half-written file for the next start to reuse.
  const fs::path temporary = dir_ / (".partial-" + name);
  run_ffmpeg(arguments, temporary);
  fs::rename(temporary, target);
  return target;
}

void DemoMedia::ensure_all() {
  for (const char* name : {"intro.mp4", "outro.mp4", "logo.png"}) ensure(name);
  for (const DemoTrack& track : demo_tracks()) ensure(track.file_name);
}

}  // namespace sorvane::devservice
