/*
 * Produces small demo videos, a logo and music files by running ffmpeg as child processes, and
 * keeps the results in one folder. Requests for files go through one generating step that, under a
 * mutex, skips what is already there, starts a process for each missing file and then waits for
 * them. The file name alone selects the ffmpeg arguments, and music files take theirs from the
 * track timing table. Existing files are reused as they are, so a changed recipe or timing shows
 * only after the old file is deleted.
 */
#include "demo_media.h"

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

// POSIX leaves this declaration to the program. It hands the service's own environment to ffmpeg.
extern char** environ;

namespace sorvane::devservice {
namespace fs = std::filesystem;

// Built on the first call and shared by reference afterwards. The numbers are seconds in the
// struct's order: the first track lasts 60, with its drop at 22 and its outro at 48.
const std::vector<DemoTrack>& demo_tracks() {
  static const std::vector<DemoTrack> tracks = {
      {"1", "Blue Sky Drop", "blue_sky_drop.m4a", 60, 6, 14, 22, 48},
      {"2", "Canopy Drift", "canopy_drift.m4a", 75, 8, 18, 28, 60},
      {"3", "Exit Rush", "exit_rush.m4a", 90, 5, 20, 30, 72},
  };
  return tracks;
}

namespace {

// A calm tone until the drop, then a lower tone with a beep every second, so
// the drop is heard. Mono sine sources keep generation to about a second.
std::vector<std::string> music_arguments(const DemoTrack& track) {
  // For the first track the two tones last 22 and 60 - 22 = 38 seconds, so the change falls on the
  // drop and the sum is the full duration.
  const std::string source = fmt::format(
      "sine=f=440:d={0}:sample_rate=44100,volume=0.3[a];"
      "sine=f=220:beep_factor=4:d={1}:sample_rate=44100[b];[a][b]concat=n=2:v=0:a=1[out0]",
      track.drop_time, track.duration - track.drop_time);
  return {"-f", "lavfi", "-i", source, "-ac", "1", "-c:a", "aac", "-b:a", "64k"};
}

std::vector<std::string> clip_arguments(const char* colour, double frequency) {
  // The picture and the sound are both limited to 3 seconds; without a limit these test sources
  // would never end.
  return {"-f", "lavfi", "-i", fmt::format("color=c={}:s=1280x720:r=30:d=3", colour),
          "-f", "lavfi", "-i", fmt::format("sine=frequency={}:sample_rate=48000:d=3", frequency),
          "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
          "-c:a", "aac", "-shortest", "-movflags", "+faststart"};
}

std::vector<std::string> logo_arguments() {
  // The box is centred, as 48 + 160 + 48 = 256. The colour source has no end of its own, so the
  // single-frame limit is what stops ffmpeg.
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

// Starts ffmpeg with an argument vector (never a shell).
pid_t start_ffmpeg(std::vector<std::string> arguments, const fs::path& output) {
  arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
  // The output path goes last. The partial name keeps the final extension, from which ffmpeg picks
  // the file format.
  arguments.push_back(output.string());
  std::vector<char*> argv;
  // The pointers lead into the strings themselves, so arguments must not change between here and
  // the spawn.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns the error number directly, so errno is not consulted.
  if (const int error = posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ)) {
    throw std::runtime_error("Failed to start ffmpeg: " + std::string(std::strerror(error)));
  }
  return pid;
}

bool finished_well(pid_t pid) {
  int status = 0;
  // A signal can interrupt the wait, which is then repeated so that the child is still collected.
  // Any other error counts as a failed run.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool is_present(const fs::path& path) {
  std::error_code error;
  // On an error file_size returns the largest possible value, which is above zero, so the error
  // must be tested as well. An empty file counts as missing.
  return fs::file_size(path, error) > 0 && !error;
}

}  // namespace

DemoMedia::DemoMedia(fs::path dir) : dir_(std::move(dir)) {}

fs::path DemoMedia::ensure(const std::string& name) {
  generate({name});
  return dir_ / name;
}

void DemoMedia::ensure_all() {
  std::vector<std::string> names = {"intro.mp4", "outro.mp4", "logo.png"};
  for (const DemoTrack& track : demo_tracks()) names.push_back(track.file_name);
  generate(names);
}

void DemoMedia::ensure_tracks() {
  std::vector<std::string> names;
  for (const DemoTrack& track : demo_tracks()) names.push_back(track.file_name);
  generate(names);
}

// The missing files are made side by side, each beside its target and then
// renamed, so an interrupted run leaves no half-written file to reuse.
void DemoMedia::generate(const std::vector<std::string>& names) {
  // A second caller wanting the same file waits here and then finds it present; otherwise two
  // processes would write to one partial file.
  std::lock_guard lock(generating_);
  fs::create_directories(dir_);
  std::vector<std::pair<std::string, pid_t>> running;
  for (const std::string& name : names) {
    if (!is_present(dir_ / name)) running.emplace_back(name, start_ffmpeg(arguments_for(name), dir_ / (".partial-" + name)));
  }
  std::string failed;
  // Each process is waited for even after another has failed, so good files are kept and a later
  // call makes only the failed ones.
  for (const auto& [name, pid] : running) {
    if (finished_well(pid)) {
      fs::rename(dir_ / (".partial-" + name), dir_ / name);
    } else {
      failed += (failed.empty() ? "" : ", ") + name;
    }
  }
  if (!failed.empty()) throw std::runtime_error("Failed to generate demo media: ffmpeg failed for " + failed);
}

}  // namespace sorvane::devservice
