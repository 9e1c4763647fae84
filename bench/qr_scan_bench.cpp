// A clip's QR scan (the command's whole schedule for 20 s, stopping at the
// first code) against the standard tools over the same times:
//   for each time: ffmpeg -ss T -i clip -frames:v 1 frame.pgm && zbarimg frame.pgm
// stopping where zbarimg first reads a code. On a 4K HEVC and a 1080p H.264
// clip, each with a code shown from 6.2 s on and without one, generated once
// into the bench folder. Prints seconds of each and peer/ours (above 1: we
// are faster), and whether both found the same code at the same time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench_shell.h"
#include "common/log.h"
#include "video/qr_commands.h"
#include "video/qr_scan_schedule.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kScanSeconds = 20.0;  // what the processing pass scans
constexpr const char* kPayload = "SORVANE:cus_4b1d2c9e-7f00-4d6a";

using bench::quote;
using bench::run;

struct Clip {
  const char* name;
  int width, height;
  const char* codec;  // ffmpeg's encoder arguments
  bool with_code;
};

std::string make_clip(const fs::path& folder, const Clip& clip) {
  const std::string path = (folder / (std::string(clip.name) + ".mp4")).string();
  if (fs::exists(path)) return path;
  const std::string code = (folder / "qr_code.png").string();
  if (!fs::exists(code) && !run("qrencode -s 12 -m 4 -o " + quote(code) + " " + quote(kPayload)))
    return {};
  const int side = clip.height / 4;
  const std::string source = "-f lavfi -i testsrc2=size=" + std::to_string(clip.width) + "x" +
                             std::to_string(clip.height) + ":rate=30:duration=" +
                             std::to_string(static_cast<int>(kScanSeconds) + 1);
  const std::string picture =
      clip.with_code ? " -i " + quote(code) + " -filter_complex \"[1]scale=" + std::to_string(side) + ":" +
                           std::to_string(side) + "[q];[0][q]overlay=" + std::to_string(clip.width / 2) +
                           ":" + std::to_string(clip.height / 3) + ":enable='gte(t,6.2)'\""
                     : std::string();
  return bench::make_once(path, "ffmpeg -nostdin -v error -y " + source + picture + " " + clip.codec +
                                    " -g 30 -pix_fmt yuv420p");
}

struct Scan {
  double seconds = -1;
  std::optional<std::string> code;
  double at = 0;
};

// The bench's folder stands where the operator's picked folder would: the
// command reads only inside the allowed roots or what was picked.
class PickedFolder final : public sorvane::shell::AppHandle {
 public:
  explicit PickedFolder(const fs::path& folder) : folder_(fs::canonical(folder)) {}
  void emit(std::string_view, const nlohmann::json&) override {}
  void allow_asset_file(const fs::path&) override {}
  void exit(int) override {}
  std::vector<fs::path> picked_paths() const override { return {folder_}; }

 private:
  fs::path folder_;
};

Scan ours(const std::string& clip) {
  PickedFolder app(fs::path(clip).parent_path());
  const auto start = Clock::now();
  auto result = sorvane::video::scan_video_for_qr(app, clip, kScanSeconds);
  Scan scan;
  scan.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!result) return {};
  if (result->found) {
    scan.code = result->qr_code;
    scan.at = result->frame_time.value_or(0);
  }
  return scan;
}

Scan peer(const std::string& clip, const fs::path& folder) {
  const std::string frame = (folder / "peer_frame.pgm").string();
  const std::string text = (folder / "peer_code.txt").string();
  const auto start = Clock::now();
  Scan scan;
  for (double t : sorvane::video::scan_timestamps_for_duration(kScanSeconds)) {
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", t);
    if (!run(std::string("ffmpeg -nostdin -v error -y -ss ") + at + " -i " + quote(clip) +
             " -frames:v 1 -pix_fmt gray " + quote(frame)))
      return {};
    // zbarimg exits 4 when the picture holds no code.
    if (run("zbarimg -q --raw -Sdisable -Sqrcode.enable " + quote(frame) + " > " + quote(text) + " 2>/dev/null")) {
      std::ifstream in(text);
      std::string payload((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      while (!payload.empty() && payload.back() == '\n') payload.pop_back();
      scan.code = payload;
      scan.at = t;
      break;
    }
  }
  scan.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return scan;
}

}  // namespace

int main(int argc, char** argv) {
  spdlog::set_level(spdlog::level::warn);
  sorvane::log::logger(sorvane::log::kQr)->set_level(spdlog::level::warn);
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "sorvane-bench";
  fs::create_directories(folder);
  const char* hevc = "-c:v libx265 -preset ultrafast -x265-params log-level=error";
  const char* h264 = "-c:v libx264 -preset veryfast";
  const Clip clips[] = {{"qr_scan_4k_hevc_code", 3840, 2160, hevc, true},
                        {"qr_scan_4k_hevc_none", 3840, 2160, hevc, false},
                        {"qr_scan_1080p_h264_code", 1920, 1080, h264, true},
                        {"qr_scan_1080p_h264_none", 1920, 1080, h264, false}};
  bool all = true;
  for (const Clip& clip : clips) {
    const std::string path = make_clip(folder, clip);
    if (path.empty()) {
      std::fprintf(stderr, "%s: cannot make the clip (ffmpeg, x265 and qrencode installed?)\n", clip.name);
      all = false;
      continue;
    }
    const Scan theirs = peer(path, folder);
    const Scan mine = ours(path);
    if (mine.seconds <= 0 || theirs.seconds <= 0) {
      std::fprintf(stderr, "%s: a run failed\n", clip.name);
      all = false;
      continue;
    }
    const bool same = mine.code == theirs.code && (!mine.code || mine.at == theirs.at);
    const bool expected = clip.with_code == mine.code.has_value();
    char found[48];
    if (mine.code) std::snprintf(found, sizeof found, " at %.1f s", mine.at);
    else std::snprintf(found, sizeof found, ", no code");
    std::printf("%s: ours=%.2fs peer=%.2fs ratio=%.2f (%s%s)\n", clip.name, mine.seconds, theirs.seconds,
                theirs.seconds / mine.seconds, same ? "same result" : "DIFFERENT results", found);
    std::fflush(stdout);
    all &= same && expected;
  }
  return all ? 0 : 1;
}
