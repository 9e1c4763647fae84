// The plain three-clip 1080p30 sequence through the engine and through the
// ffmpeg command line with the same encoder settings, as Preview (libx264
// CRF 18) and as Final (libx265 CRF 22, tagged hvc1), both preset medium,
// BT.709 limited, AAC 256 kb/s 48 kHz stereo, index at the front.
// Prints frames per second of each and ours/peer (above 1: we are faster).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_shell.h"
#include "sorvane_engine.h"

namespace {
namespace fs = std::filesystem;

constexpr int kClips = 3;
constexpr double kClipSeconds = 6.0;
constexpr double kRangeStart = 1.0;
constexpr double kRangeLength = 3.0;
constexpr int kFrameRate = 30;
// Best of a few alternating rounds: the machine's other work hits both sides.
constexpr int kRounds = 2;

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "sorvane-bench";
  fs::create_directories(folder);
  std::string clips[kClips];
  for (int i = 0; i < kClips; ++i) {
    clips[i] = bench::make_once(bench::camera_clip_path(folder, i), bench::camera_clip_command(i, kClipSeconds));
    if (clips[i].empty()) {
      std::fprintf(stderr, "cannot make the benchmark clips (is ffmpeg installed?)\n");
      return 1;
    }
  }
  const double frames = kClips * kRangeLength * kFrameRate;
  const std::string ours_out = (folder / "ours.mp4").string();
  const std::string peer_out = (folder / "peer.mp4").string();
  const char* paths[kClips] = {clips[0].c_str(), clips[1].c_str(), clips[2].c_str()};
  const double starts[kClips] = {kRangeStart, kRangeStart, kRangeStart};
  const double lengths[kClips] = {kRangeLength, kRangeLength, kRangeLength};

  std::string inputs;
  for (const auto& clip : clips)
    inputs += " -ss " + std::to_string(kRangeStart) + " -t " + std::to_string(kRangeLength) + " -i '" + clip + "'";
  const std::string sound =
      " -color_range tv -colorspace bt709 -color_primaries bt709 -color_trc bt709"
      " -c:a aac -b:a 256k -ar 48000 -ac 2 -movflags +faststart '" + peer_out + "'";

  // Preview renders H.264, Final HEVC, each with the engine's encoder settings.
  const double centres[kClips] = {0.5, 0.5, 0.5};
  std::string reel_graph;
  for (int i = 0; i < kClips; ++i)
    reel_graph += "[" + std::to_string(i) + ":v]crop=608:1080:656:0:exact=1,scale=1080:1920:"
                  "out_color_matrix=bt709:out_range=tv,format=yuv420p,setsar=1[v" + std::to_string(i) + "];";
  for (int i = 0; i < kClips; ++i) reel_graph += "[v" + std::to_string(i) + "][" + std::to_string(i) + ":a]";
  reel_graph += "concat=n=3:v=1:a=1[v][a]";

  struct Render {
    const char* name;
    std::function<int32_t()> ours;
    std::string peer_command;
  };
  auto sequence = [&](bool use_hevc) {
    return [&, use_hevc] {
      return native_render_sequence(paths, starts, lengths, kClips, ours_out.c_str(), use_hevc, nullptr);
    };
  };
  const Render renders[] = {
      {"render_sequence_preview_1080p30", sequence(false),
       "ffmpeg -nostdin -v error -y" + inputs +
           " -filter_complex '[0:v][0:a][1:v][1:a][2:v][2:a]concat=n=3:v=1:a=1[v][a]'"
           " -map '[v]' -map '[a]' -c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p" + sound},
      {"render_sequence_final_1080p30", sequence(true),
       "ffmpeg -nostdin -v error -y" + inputs +
           " -filter_complex '[0:v][0:a][1:v][1:a][2:v][2:a]concat=n=3:v=1:a=1[v][a]'"
           " -map '[v]' -map '[a]' -c:v libx265 -preset medium -crf 22 -x265-params log-level=error"
           " -tag:v hvc1 -pix_fmt yuv420p" + sound},
      // The 9:16 reel of the same ranges, centred: H.264 as Preview.
      {"render_reel_1080x1920", [&] {
         return native_render_vertical_sequence(paths, starts, lengths, centres, kClips, nullptr, 0.0,
                                                ours_out.c_str(), nullptr);
       },
       "ffmpeg -nostdin -v error -y" + inputs + " -filter_complex '" + reel_graph +
           "' -map '[v]' -map '[a]' -c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p -r 30" + sound},
  };
  bool all = true;
  for (const Render& render : renders) {
    double peer = 0, ours = 0;
    bool failed = false;
    for (int round = 0; round < kRounds && !failed; ++round) {
      const double peer_round = bench::seconds_of([&] { return bench::run(render.peer_command); });
      const double ours_round = bench::seconds_of([&] { return render.ours() == 0; });
      failed = ours_round <= 0 || peer_round <= 0;
      peer = round == 0 ? peer_round : std::min(peer, peer_round);
      ours = round == 0 ? ours_round : std::min(ours, ours_round);
    }
    if (failed) {
      std::fprintf(stderr, "%s: a render failed\n", render.name);
      all = false;
      continue;
    }
    const double ours_fps = frames / ours, peer_fps = frames / peer;
    std::printf("%s: ours=%.1ffps peer=%.1ffps ratio=%.2f\n", render.name, ours_fps, peer_fps,
                ours_fps / peer_fps);
    std::fflush(stdout);
  }
  return all ? 0 : 1;
}
