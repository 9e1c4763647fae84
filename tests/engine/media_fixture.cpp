#include "media_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace sorvane::engine::test {
namespace fs = std::filesystem;
namespace {

constexpr int kBit = 32;      // block width in pixels
constexpr int kRow = 24;      // block height
constexpr int kFrameBits = 10;
constexpr int kClipBits = 2;

std::string run(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (status != 0) throw std::runtime_error("command failed: " + command);
  return out;
}

std::string quote(const std::string& text) { return "'" + text + "'"; }

std::string mark_filter(const ClipSpec& spec) {
  std::string filter = "drawbox=x=0:y=0:w=" + std::to_string(kBit * kFrameBits) + ":h=" +
                       std::to_string(2 * kRow) + ":color=black:t=fill";
  for (int k = 0; k < kFrameBits; ++k)
    filter += ",drawbox=x=" + std::to_string(k * kBit) + ":y=0:w=" + std::to_string(kBit) +
              ":h=" + std::to_string(kRow) + ":color=white:t=fill:enable='mod(floor(n/" +
              std::to_string(1 << k) + "),2)'";
  for (int k = 0; k < kClipBits; ++k)
    if (spec.id & (1 << k))
      filter += ",drawbox=x=" + std::to_string(k * kBit) + ":y=" + std::to_string(kRow) +
                ":w=" + std::to_string(kBit) + ":h=" + std::to_string(kRow) + ":color=white:t=fill";
  return filter;
}

std::string fixture_folder() {
  const std::string folder = std::string(SORVANE_BIN_DIR) + "/../test-media/engine";
  fs::create_directories(folder);
  return folder;
}

}  // namespace

std::string clip(const ClipSpec& spec) {
  const std::string name = "clip" + std::to_string(spec.id) + "_" + std::to_string(spec.width) +
                           "x" + std::to_string(spec.height) + "_" + std::to_string(spec.fps) +
                           "fps_" + std::to_string(spec.seconds) + "s_a" +
                           std::to_string(spec.audio_hz) + "_" + std::to_string(spec.sample_rate) +
                           (spec.video ? "" : "_novideo") + "_r" + std::to_string(spec.rotation) +
                           "_" + spec.codec + (spec.preset == "ultrafast" ? "" : "_" + spec.preset) +
                           ".mp4";
  const std::string path = fixture_folder() + "/" + name;
  if (fs::exists(path)) return path;

  // Made beside its final name and renamed, so parallel test processes
  // never see half a file.
  const std::string temp = path + ".tmp" + std::to_string(::getpid()) + ".mp4";
  const std::string seconds = std::to_string(spec.seconds);
  std::string command = "ffmpeg -nostdin -v error -y";
  if (spec.video)
    command += " -f lavfi -i testsrc2=size=" + std::to_string(spec.width) + "x" +
               std::to_string(spec.height) + ":rate=" + std::to_string(spec.fps) +
               ":duration=" + seconds;
  if (spec.audio_hz > 0)
    command += " -f lavfi -i sine=frequency=" + std::to_string(spec.audio_hz) +
               ":sample_rate=" + std::to_string(spec.sample_rate) + ":duration=" + seconds;
  if (spec.video)
    command += " -vf \"" + mark_filter(spec) + "\" -c:v " + spec.codec +
               " -preset " + spec.preset + " -g 12 -pix_fmt yuv420p";
  if (spec.audio_hz > 0) command += " -c:a aac -b:a 128k";
  command += " " + quote(temp);
  run(command);
  if (spec.rotation != 0) {
    // The rotation tag only sticks when the stream is copied.
    const std::string turned = temp + ".turned.mp4";
    run("ffmpeg -nostdin -v error -y -i " + quote(temp) + " -c copy -metadata:s:v:0 rotate=" +
        std::to_string(spec.rotation) + " " + quote(turned));
    fs::rename(turned, temp);
  }
  fs::rename(temp, path);
  return path;
}

std::string generated(const std::string& name, const std::string& command) {
  const std::string path = fixture_folder() + "/" + name;
  if (fs::exists(path)) return path;
  const auto dot = name.rfind('.');
  const std::string temp = path + ".tmp" + std::to_string(::getpid()) +
                           (dot == std::string::npos ? "" : name.substr(dot));
  run("OUT=" + quote(temp) + "; " + command);
  fs::rename(temp, path);
  return path;
}

std::string run_command(const std::string& command) { return run(command); }

std::string scratch_folder(const std::string& test_name) {
  const std::string folder = std::string(SORVANE_BIN_DIR) + "/../test-scratch/engine/" + test_name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

Probe probe(const std::string& path) {
  const auto json = nlohmann::json::parse(
      run("ffprobe -v error -show_streams -show_format -of json " + quote(path)));
  Probe result;
  result.duration = std::stod(json["format"]["duration"].get<std::string>());
  for (const auto& s : json["streams"]) {
    StreamProbe stream;
    stream.codec = s.value("codec_name", "");
    stream.tag = s.value("codec_tag_string", "");
    stream.width = s.value("width", 0);
    stream.height = s.value("height", 0);
    stream.sample_rate = s.contains("sample_rate") ? std::stoi(s["sample_rate"].get<std::string>()) : 0;
    stream.channels = s.value("channels", 0);
    stream.duration_ts = s.value("duration_ts", int64_t{0});
    const std::string tb = s.value("time_base", "1/1");
    stream.time_base_den = std::stoi(tb.substr(tb.find('/') + 1));
    stream.duration = s.contains("duration") ? std::stod(s["duration"].get<std::string>()) : 0;
    const std::string type = s.value("codec_type", "");
    if (type == "video" && !result.video) result.video = stream;
    if (type == "audio" && !result.audio) result.audio = stream;
  }
  return result;
}

std::vector<std::vector<uint8_t>> read_gray_frames(const std::string& path, const std::string& turn) {
  const std::string raw = run("ffmpeg -nostdin -v error -i " + quote(path) + " -map 0:v:0 -vf " +
                              turn + "scale=320:240,format=gray -vsync passthrough"
                              " -f rawvideo -");
  constexpr size_t kFrameBytes = 320 * 240;
  std::vector<std::vector<uint8_t>> frames;
  for (size_t offset = 0; offset + kFrameBytes <= raw.size(); offset += kFrameBytes)
    frames.emplace_back(raw.begin() + offset, raw.begin() + offset + kFrameBytes);
  return frames;
}

uint8_t mark_bit_level(const std::vector<uint8_t>& frame, int column, int row) {
  return frame[(row * kRow + kRow / 2) * 320 + column * kBit + kBit / 2];
}

std::vector<FrameMark> read_marks(const std::string& path, const std::string& turn) {
  std::vector<FrameMark> marks;
  for (const auto& frame : read_gray_frames(path, turn)) {
    auto bit = [&](int column, int row) { return mark_bit_level(frame, column, row) > 128; };
    FrameMark mark;
    for (int k = 0; k < kFrameBits; ++k) mark.frame |= bit(k, 0) << k;
    for (int k = 0; k < kClipBits; ++k) mark.clip |= bit(k, 1) << k;
    marks.push_back(mark);
  }
  return marks;
}

std::vector<int16_t> read_sound(const std::string& path) {
  const std::string raw = run("ffmpeg -nostdin -v error -i " + quote(path) +
                              " -map 0:a:0 -ac 1 -ar 48000 -f s16le -");
  std::vector<int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

double rms(const std::vector<int16_t>& samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

bool index_at_front(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint64_t offset = 0;
  unsigned char header[8];
  while (in.seekg(static_cast<std::streamoff>(offset)) && in.read(reinterpret_cast<char*>(header), 8)) {
    const uint64_t size = (uint64_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
    const std::string type(reinterpret_cast<char*>(header + 4), 4);
    if (type == "moov") return true;
    if (type == "mdat") return false;
    if (size < 8) return false;
    offset += size;
  }
  return false;
}

std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

}  // namespace sorvane::engine::test
