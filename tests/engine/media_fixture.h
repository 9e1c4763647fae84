// Test media made at test time with lavfi, and read-back helpers built on
// the ffmpeg/ffprobe command-line tools. Every clip carries its clip id and
// frame number as blocks of bits across the top of the picture, so a test
// can tell which source frame landed at which output frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::engine::test {

struct ClipSpec {
  int id = 1;            // 1..3, burnt in beside the frame number
  double seconds = 3.0;
  int fps = 25;
  int width = 320;
  int height = 240;
  int audio_hz = 440;    // 0: no sound track
  int sample_rate = 48000;
  bool video = true;     // false: a sound-only file
  std::string codec = "libx264";
  std::string preset = "ultrafast";  // "medium": reordered (B) frames
  int rotation = 0;      // display rotation stored in the file, degrees
};

// Path of the clip (generated once per build tree, shared by test processes).
std::string clip(const ClipSpec& spec);

// A file made once per build tree and shared by test processes: `command`
// is a shell command that writes the file named by $OUT (a temporary name,
// renamed when the command succeeds).
std::string generated(const std::string& name, const std::string& command);

// Runs a shell command; its standard output, or an exception on failure.
std::string run_command(const std::string& command);

// A fresh empty folder for one test.
std::string scratch_folder(const std::string& test_name);

struct StreamProbe {
  std::string codec;
  std::string tag;
  int width = 0, height = 0;
  int sample_rate = 0, channels = 0;
  int64_t duration_ts = 0;
  int time_base_den = 0;
  double duration = 0;
};
struct Probe {
  std::optional<StreamProbe> video;
  std::optional<StreamProbe> audio;
  double duration = 0;
};
Probe probe(const std::string& path);

struct FrameMark {
  int clip = 0;   // 0 on a black picture
  int frame = 0;
  bool operator==(const FrameMark&) const = default;
};
// The marks of every decoded frame of the file, in order. `turn` is a
// filter run first (e.g. "transpose=cclock,") to undo a display rotation.
std::vector<FrameMark> read_marks(const std::string& path, const std::string& turn = "");

// Every decoded frame scaled to 320 x 240, 8-bit gray, in order.
std::vector<std::vector<uint8_t>> read_gray_frames(const std::string& path, const std::string& turn = "");
// The gray level at the centre of mark block (`column`, `row`) of such a
// frame: row 0 holds the frame number's bits, row 1 the clip id's.
uint8_t mark_bit_level(const std::vector<uint8_t>& frame, int column, int row);

// The file's sound decoded as 48 kHz mono 16-bit samples.
std::vector<int16_t> read_sound(const std::string& path);
// Root mean square of samples [from, to).
double rms(const std::vector<int16_t>& samples, size_t from, size_t to);

// Whether the file's index ("moov") precedes its media data ("mdat").
bool index_at_front(const std::string& path);

// Names in a folder (without . and ..).
std::vector<std::string> folder_entries(const std::string& folder);

}  // namespace sorvane::engine::test
