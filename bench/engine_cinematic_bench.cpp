// A five-clip 1080p30 cinematic edit (two crossfades, a half-speed replay
// after the middle clip, the closing fade, a music bed over the clips'
// sound) through the engine and through the equivalent ffmpeg filter graph
// with the same encoder settings (libx264 CRF 18 preset medium, BT.709
// limited, AAC 256 kb/s 48 kHz stereo, index at the front). Prints frames
// per second of each and ours/peer (above 1: we are faster).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_shell.h"
#include "sorvane_engine.h"

namespace {
namespace fs = std::filesystem;

// Clips are numbered from 0, and the filter graph below is written out for exactly five of them:
// labels v0 to v4 and music as input 5. Changing this count means rewriting the graph and the
// kinds and fades arrays too.
constexpr int kClips = 5;
constexpr double kClipSeconds = 6.0;
constexpr double kRangeStart = 1.0;
// The graph spells this range as trim=1:4, that is start 1.0 plus length 3.0, so both sides must
// be changed together. The end, 4 s, has to stay within the 6 s clips.
constexpr double kRangeLength = 3.0;
constexpr double kOutputSeconds = 15.0;  // 5 x 3 - 2 x 0.5 + 1.0 of replay
constexpr int kFrameRate = 30;
constexpr int kRounds = 2;

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "sorvane-bench";
  fs::create_directories(folder);
  std::string clips[kClips];
  for (int i = 0; i < kClips; ++i)
    // The plain sequence benchmark's clips, shared with it.
    clips[i] = bench::make_once(bench::camera_clip_path(folder, i), bench::camera_clip_command(i, kClipSeconds));
  // Thirty seconds of tone is more than the 15 s the edit uses, so the bed never runs out before
  // the closing fade.
  const std::string music = bench::make_once(folder / "music_30s.m4a",
                                             "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=1000:duration=30"
                                             " -ac 2 -c:a aac -b:a 192k");
  for (const auto& path : clips)
    if (path.empty() || music.empty()) {
      std::fprintf(stderr, "cannot make the benchmark media (is ffmpeg installed?)\n");
      return 1;
    }
  const std::string ours_out = (folder / "cinematic_ours.mp4").string();
  const std::string peer_out = (folder / "cinematic_peer.mp4").string();

  // Input order matters: the five clips become inputs 0 to 4 and the music input 5, which is how
  // the graph addresses them.
  std::string peer = "ffmpeg -nostdin -v error -y";
  for (const auto& clip : clips) peer += " -i '" + clip + "'";
  peer += " -i '" + music + "' -filter_complex '";
  // Clip 2 is left out here because its picture is used twice, as the clip and as the replay, so
  // it goes through split below. A trim keeps the source timestamps, hence setpts to restart at
  // zero, and xfade needs both its inputs on one time base, hence settb.
  for (int i = 0; i < kClips; ++i)
    if (i != 2)
      peer += "[" + std::to_string(i) + ":v]trim=1:4,setpts=PTS-STARTPTS,settb=AVTB[v" + std::to_string(i) + "];";
  // The offsets follow from running lengths. Two 3 s clips with a 0.5 s crossfade starting at 2.5
  // give 5.5 s; clip 2 makes it 8.5 and the replay (0.5 s of source at half speed, so 1 s) 9.5.
  // The next crossfade starts at 9.0 and ends the fourth clip at 12.0, and the last clip brings
  // 15.0, so the closing fade starts at 13.
  peer +=
      "[2:v]split[s2][r2];[s2]trim=1:4,setpts=PTS-STARTPTS,settb=AVTB[v2];"
      "[r2]trim=2:2.5,setpts=2*(PTS-STARTPTS),fps=30,settb=AVTB[slow];"
      "[v0][v1]xfade=transition=fade:duration=0.5:offset=2.5[x1];"
      "[x1][v2][slow]concat=n=3:v=1:a=0,settb=AVTB[c2];"
      "[c2][v3]xfade=transition=fade:duration=0.5:offset=9.0[x3];"
      "[x3][v4]concat=n=2:v=1:a=0,fade=t=out:st=13:d=2[v];"
      "[0:a]atrim=1:4,asetpts=PTS-STARTPTS[a0];[1:a]atrim=1:4,asetpts=PTS-STARTPTS[a1];"
      "[2:a]atrim=1:4,asetpts=PTS-STARTPTS,apad=pad_dur=1[a2];[3:a]atrim=1:4,asetpts=PTS-STARTPTS[a3];"
      "[4:a]atrim=1:4,asetpts=PTS-STARTPTS[a4];[a0][a1][a2][a3][a4]concat=n=5:v=0:a=1[clipsound];"
      "[5:a]atrim=0:15,afade=t=in:st=0.5:d=2,afade=t=out:st=13:d=2,volume=0.85[bed];"
      "[clipsound][bed]amix=inputs=2:normalize=0[a]'"
      " -map '[v]' -map '[a]' -t 15 -c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p"
      " -color_range tv -colorspace bt709 -color_primaries bt709 -color_trc bt709"
      " -c:a aac -b:a 256k -ar 48000 -ac 2 -movflags +faststart '" + peer_out + "'";

  const char* paths[kClips];
  double starts[kClips], lengths[kClips];
  // Entry i describes the join between clip i-1 and clip i: entries 1 and 3 are the 0.5 s
  // crossfades, matching the two xfade steps of the peer.
  int32_t kinds[kClips] = {0, 1, 0, 1, 0};
  double fades[kClips] = {0, 0.5, 0, 0.5, 0};
  for (int i = 0; i < kClips; ++i) {
    // Borrowed pointers: clips must stay alive and unchanged until the last render is done.
    paths[i] = clips[i].c_str();
    starts[i] = kRangeStart;
    lengths[i] = kRangeLength;
  }
  const auto ours_render = [&] {
    return native_render_sequence_with_music(paths, starts, lengths, kClips, 0, 0, music.c_str(), 0.0, 1000.0,
                                             ours_out.c_str(), false, nullptr, -1, -1, 0, nullptr, nullptr, 0,
                                             kinds, fades, 2, 2.0, 1.0, 0.5, false, 0) == 0;
  };

  double peer_best = 0, ours_best = 0;
  for (int round = 0; round < kRounds; ++round) {
    const double peer_round = bench::seconds_of([&] { return bench::run(peer); });
    const double ours_round = bench::seconds_of(ours_render);
    // A failed run comes back as -1. Testing for zero as well keeps the divisions below defined.
    if (ours_round <= 0 || peer_round <= 0) {
      std::fprintf(stderr, "engine_cinematic_1080p30: a render failed\n");
      return 1;
    }
    // The first round sets the best time outright, since the initial 0 would win every min.
    peer_best = round == 0 ? peer_round : std::min(peer_best, peer_round);
    ours_best = round == 0 ? ours_round : std::min(ours_best, ours_round);
  }
  // 15 s at 30 frames per second is 450 frames, so a best time of 9 s would print as 50 fps.
  const double frames = kOutputSeconds * kFrameRate;
  const double ours_fps = frames / ours_best, peer_fps = frames / peer_best;
  std::printf("engine_cinematic_1080p30: ours=%.1ffps peer=%.1ffps ratio=%.2f\n", ours_fps, peer_fps,
              ours_fps / peer_fps);
  return 0;
}
