// Telemetry extraction and parsing from a multi-GB clip against
//   ffmpeg -i clip -map 0:d:0 -c copy -f data -
// The clip is generated in the temporary folder (its padding is file holes)
// and deleted afterwards. Prints `name: ours=... peer=... ratio=...`.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/gpmf_extraction.h"
#include "analysis/gpmf_telemetry.h"
#include "analysis/movie_header.h"
#include "common/log.h"
#include "fixtures/jump_clip.h"

// POSIX leaves this declaration to the program; it hands ffmpeg the bench's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Best of `runs` wall-clock times in milliseconds (the machine may be busy).
double best_ms(int runs, const std::function<void()>& work) {
  // Larger than any real time, so the first run replaces it. An exception from the work passes
  // through and ends the benchmark.
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

// The whole path is timed: extracting the telemetry, reading the duration from the movie header
// and parsing. The sample count is returned so the result line can show that something was parsed.
std::size_t ours(const std::string& clip) {
  auto bytes = sorvane::analysis::extract_gpmf_binary(clip);
  if (!bytes) throw std::runtime_error("no telemetry extracted from " + clip);
  // A clip without a readable duration is parsed with 0 instead of failing.
  const double duration = sorvane::analysis::read_mvhd_duration_seconds(clip).value_or(0);
  return sorvane::analysis::parse_gpmf_telemetry(*bytes, duration).accel.size();
}

// Copies the data stream without decoding and discards it, so the peer's time covers process
// start, reading and demuxing, but no telemetry parsing.
void ffmpeg_data_copy(const std::string& clip) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-i", clip, "-map", "0:d:0",
                                "-c", "copy", "-f", "data", "-"};
  std::vector<char*> args;
  // These pointers lead into the strings of argv, which must not change until the spawn is done.
  // The list has to end with a null pointer.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The wait happens only if the spawn succeeded. A raw status other than 0 covers both a failing
  // exit code and death by a signal.
  if (error != 0 || waitpid(pid, &status, 0) < 0 || status != 0) {
    throw std::runtime_error("ffmpeg data copy failed");
  }
}

struct ClipSize {
  const char* name;
  std::uint64_t padding;
};

}  // namespace

int main() {
  // Keeps log output out of the timings and the printed results.
  sorvane::log::logger(sorvane::log::kAnalysis)->set_level(spdlog::level::off);
  // mkdtemp replaces the X's in place, so the string must be writable.
  std::string pattern = (fs::temp_directory_path() / "sorvane-bench-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  int status = EXIT_SUCCESS;
  try {
    // Ten minutes of 30 fps video: the sample tables of a real 4 GB chapter.
    const auto jump = sorvane::fixtures::skydive_profile({.plane_seconds = 120,
                                                          .freefall_seconds = 50,
                                                          .canopy_seconds = 411});
    // Both sizes carry the same telemetry, so the difference between them shows what the padding
    // costs. 4.5 billion bytes is past the 4,294,967,296 that a 32-bit file offset can reach.
    for (const ClipSize& size : {ClipSize{"gpmf_extraction_10min_small", 0},
                                 ClipSize{"gpmf_extraction_10min_4500MB", 4'500'000'000ULL}}) {
      const std::string clip = (dir / "clip.mp4").string();
      sorvane::fixtures::ClipOptions options;
      options.video_padding_bytes = size.padding;
      sorvane::fixtures::write_jump_clip(clip, jump.profile, options);
      std::size_t samples = 0;
      // Each run overwrites the count, so the last one is printed.
      const double our_ms = best_ms(5, [&] { samples = ours(clip); });
      const double peer_ms = best_ms(3, [&] { ffmpeg_data_copy(clip); });
      // Peer over ours: 300 ms against 20 ms prints 15.0. The file size is the apparent length,
      // holes included.
      std::printf("%s: ours=%.1fms peer=%.1fms ratio=%.1f (file %.2f GB, %zu accel samples)\n",
                  size.name, our_ms, peer_ms, peer_ms / our_ms,
                  static_cast<double>(fs::file_size(clip)) / 1e9, samples);
      std::fflush(stdout);
      fs::remove(clip);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gpmf_extraction_bench: %s\n", e.what());
    status = EXIT_FAILURE;
  }
  // Reached after an exception too, since the catch above only records the failure, so a
  // half-written clip does not stay behind.
  fs::remove_all(dir);
  return status;
}
