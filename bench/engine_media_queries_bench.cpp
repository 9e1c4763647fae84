// Thumbnails, filmstrips and QR detection through the engine against the
// standard tools on the same input: `ffmpeg -ss T -i clip -frames:v 1` for a
// 320-pixel thumbnail, one ffmpeg run selecting the twelve frames for a
// 12-frame filmstrip, and `zbarimg` for a QR code in a 1080p frame.
// Prints milliseconds of each and peer/ours (above 1: we are faster).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_shell.h"
#include "sorvane_engine.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kClipSeconds = 6.0;
constexpr double kThumbnailTime = 2.5;
constexpr int kFilmstripFrames = 12;
constexpr int kFrameRate = 30;
// Best of a few alternating rounds: the machine's other work hits both sides.
constexpr int kRounds = 3;

using bench::quote;
using bench::run;

// Made once: a camera-like 1080p30 H.264 clip with a keyframe every second,
// and a 1080p frame showing a QR code.
bool make_inputs(const fs::path& folder, std::string& clip, std::string& frame) {
  clip = (folder / "media_1080p30.mp4").string();
  frame = (folder / "qr_frame_1080p.png").string();
  const std::string clip_command =
      "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=" +
      std::to_string(kClipSeconds) + " -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p";
  if (bench::make_once(clip, clip_command).empty()) return false;
  if (!fs::exists(frame)) {
    const std::string code = (folder / "qr_code.png").string();
    if (!run("qrencode -s 10 -m 4 -o " + quote(code) + " 'SORVANE:cus_4b1d2c9e-7f00-4d6a'") ||
        !run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080 -i " + quote(code) +
             " -filter_complex overlay=1100:300 -frames:v 1 " + quote(frame)))
      return false;
  }
  return true;
}

// Best time in milliseconds of `repeats` runs of `work`, over alternating
// rounds with `peer`; negative when a run fails.
struct Timing {
  double ours = -1, peer = -1;
};
Timing compare(int repeats, const std::function<bool()>& ours, const std::function<bool()>& peer) {
  Timing best;
  auto time_of = [&](const std::function<bool()>& work) {
    const auto start = Clock::now();
    for (int i = 0; i < repeats; ++i)
      if (!work()) return -1.0;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / repeats;
  };
  for (int round = 0; round < kRounds; ++round) {
    const double peer_ms = time_of(peer), ours_ms = time_of(ours);
    if (peer_ms < 0 || ours_ms < 0) return {};
    best.peer = round == 0 ? peer_ms : std::min(best.peer, peer_ms);
    best.ours = round == 0 ? ours_ms : std::min(best.ours, ours_ms);
  }
  return best;
}

bool report(const char* name, const Timing& timing) {
  if (timing.ours <= 0 || timing.peer <= 0) {
    std::fprintf(stderr, "%s: a run failed\n", name);
    return false;
  }
  std::printf("%s: ours=%.1fms peer=%.1fms ratio=%.2f\n", name, timing.ours, timing.peer,
              timing.peer / timing.ours);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "sorvane-bench";
  fs::create_directories(folder / "ours_strip");
  fs::create_directories(folder / "peer_strip");
  std::string clip, frame;
  if (!make_inputs(folder, clip, frame)) {
    std::fprintf(stderr, "cannot make the benchmark inputs (ffmpeg and qrencode installed?)\n");
    return 1;
  }
  bool all = true;

  const std::string ours_thumb = (folder / "ours_thumb.jpg").string();
  const std::string peer_thumb = (folder / "peer_thumb.jpg").string();
  all &= report("engine_thumbnail_1080p",
                compare(3,
                        [&] {
                          return native_generate_thumbnail(clip.c_str(), ours_thumb.c_str(),
                                                           kThumbnailTime, 320) == 0;
                        },
                        [&] {
                          return run("ffmpeg -nostdin -v error -y -ss " + std::to_string(kThumbnailTime) +
                                     " -i " + quote(clip) + " -frames:v 1 -vf scale=320:-2 -q:v 4 " +
                                     quote(peer_thumb));
                        }));

  const std::string ours_strip = (folder / "ours_strip").string();
  // The peer decodes the clip once and keeps the twelve frames nearest the
  // filmstrip's times (twelve seeking inputs in one run are far slower).
  std::string frames;
  const double step = kClipSeconds / (kFilmstripFrames + 1);
  for (int i = 1; i <= kFilmstripFrames; ++i)
    frames += (i > 1 ? "+" : "") + std::string("eq(n\\,") +
              std::to_string(std::lround(step * i * kFrameRate)) + ")";
  const std::string peer_strip = "ffmpeg -nostdin -v error -y -i " + quote(clip) + " -vf \"select=" +
                                 frames + ",scale=160:-2\" -vsync 0 -q:v 6 " +
                                 quote((folder / "peer_strip" / "frame_%04d.jpg").string());
  all &= report("engine_filmstrip_12_frames_1080p",
                compare(1,
                        [&] {
                          return native_generate_filmstrip(clip.c_str(), ours_strip.c_str(),
                                                           kFilmstripFrames, 160) == kFilmstripFrames;
                        },
                        [&] { return run(peer_strip); }));

  char payload[2048];
  all &= report("engine_qr_in_1080p_frame",
                compare(5, [&] { return native_detect_qr(frame.c_str(), payload, sizeof payload) > 0; },
                        [&] { return run("zbarimg -q --raw " + quote(frame) + " >/dev/null 2>&1"); }));
  return all ? 0 : 1;
}
