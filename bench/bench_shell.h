// What the benchmarks share: running a shell command, quoting a path for
// it, making an input file once, and timing one round of work.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

inline bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

inline std::string quote(const std::string& text) { return "'" + text + "'"; }

// Makes `path` by running `command` with an output path appended, unless it
// is there from an earlier run. The command writes a temporary file that is
// moved into place only when it succeeded, so an interrupted run never
// leaves a half-written input to be reused. Empty when the command failed.
inline std::string make_once(const std::filesystem::path& path, const std::string& command) {
  if (std::filesystem::exists(path)) return path;
  const std::string temporary = path.string() + ".tmp" + path.extension().string();
  if (!run(command + " " + quote(temporary))) return {};
  std::filesystem::rename(temporary, path);
  return path;
}

// A camera-like 1080p30 clip: H.264 with a keyframe every second and a tone
// of its own (by `index`) as its sound.
inline std::string camera_clip_command(int index, double seconds) {
  const std::string length = std::to_string(seconds);
  return "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=" + length +
         " -f lavfi -i sine=frequency=" + std::to_string(300 + 200 * index) + ":sample_rate=48000:duration=" +
         length + " -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p -c:a aac -b:a 128k";
}

inline std::filesystem::path camera_clip_path(const std::filesystem::path& folder, int index) {
  return folder / ("clip" + std::to_string(index) + "_1080p30.mp4");
}

// Seconds `work` took; negative when it reported failure.
template <class Work>
double seconds_of(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  if (!work()) return -1.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench
