/*
 * Walks the nested records of a telemetry buffer, collects the scaled accelerometer samples and
 * averages them into short windows written as JSON. One AccelParser serves one buffer and carries
 * the current scale through its recursion, so a scale read in one container stays in force for
 * those after it. Parsing only appends, so several buffers can fill one list. The averaging walks
 * that list once from front to back and relies on it being in time order.
 */
#include "gpmf_accel.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "rounding.h"

namespace sorvane::engine {
namespace {

// Four key bytes, a type, a struct size and a big-endian 16-bit repeat count.
constexpr size_t kHeaderBytes = 8;
constexpr double kWindowSeconds = 0.1;
// Window indices stay exact integers in a double below this.
constexpr double kMaxWindowIndex = 4503599627370496.0;  // 2^52

bool key_is(std::span<const uint8_t> bytes, size_t at, const char* key) {
  return std::equal(key, key + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Big-endian two's complement: the bytes 0xFF 0x38 read as -200.
int16_t s16_at(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<int16_t>((bytes[at] << 8) | bytes[at + 1]);
}

class AccelParser {
 public:
  AccelParser(std::span<const uint8_t> buffer, double time, double duration,
              std::vector<AccelSample>& out)
      : buffer_(buffer), time_(time), duration_(duration), out_(out) {}

  void parse(size_t begin, size_t end, int depth) {
    size_t at = begin;
    // `next` is clamped to `end`, so `at` cannot pass it and the unsigned difference does not
    // wrap.
    while (end - at >= kHeaderBytes) {
      const uint8_t type = buffer_[at + 4];
      const size_t struct_size = buffer_[at + 5];
      const size_t repeat = (static_cast<size_t>(buffer_[at + 6]) << 8) | buffer_[at + 7];
      const size_t data_start = at + kHeaderBytes;
      const size_t length = struct_size * repeat;
      const size_t data_end = std::min(end, data_start + length);
      // Payloads are padded to four bytes: 3 structs of 6 bytes are 18 long, and the next header
      // comes 20 after data_start.
      const size_t next = std::min(end, data_start + ((length + 3) & ~size_t{3}));
      if (key_is(buffer_, at, "DEVC") || key_is(buffer_, at, "STRM")) {
        // The depth bounds the recursion whatever the bytes say; a container nested too deep is
        // stepped over like an unknown key.
        if (data_end > data_start && depth < kMaxGpmfNestDepth) parse(data_start, data_end, depth + 1);
      } else if (key_is(buffer_, at, "SCAL")) {
        read_scale(type, data_start, data_end);
      } else if (key_is(buffer_, at, "ACCL")) {
        read_accel(struct_size, repeat, data_start, data_end);
      }
      at = next;
    }
  }

 private:
  void read_scale(uint8_t type, size_t start, size_t end) {
    const size_t present = end - start;
    if (type == 's' && present >= 2) scale_ = s16_at(buffer_, start);
    else if (type == 'S' && present >= 2) scale_ = static_cast<uint16_t>(s16_at(buffer_, start));
    else if (type == 'l' && present >= 4)
      scale_ = static_cast<int32_t>((uint32_t{buffer_[start]} << 24) | (uint32_t{buffer_[start + 1]} << 16) |
                                    (uint32_t{buffer_[start + 2]} << 8) | buffer_[start + 3]);
  }

  void read_accel(size_t struct_size, size_t repeat, size_t start, size_t end) {
    if (struct_size < 6) return;
    const double divisor = scale_ == 0 ? 100.0 : scale_;
    for (size_t i = 0; i < repeat; ++i) {
      const size_t at = start + i * struct_size;
      // The repeat count may promise more than the clamped payload holds, so reading stops at the
      // first incomplete struct.
      if (at + struct_size > end) break;
      // Samples spread evenly over the buffer: 4 of them over 1 s from time 10 fall at 10, 10.25,
      // 10.5 and 10.75.
      out_.push_back({time_ + static_cast<double>(i) * duration_ / static_cast<double>(repeat),
                      s16_at(buffer_, at) / divisor, s16_at(buffer_, at + 2) / divisor,
                      s16_at(buffer_, at + 4) / divisor});
    }
  }

  std::span<const uint8_t> buffer_;
  double time_;
  double duration_;
  std::vector<AccelSample>& out_;
  double scale_ = 1.0;
};

// Needs at least one sample, as the sums are divided by the count. The timestamp is the middle of
// the window, and the magnitude is that of the averaged vector: x values of 1 and -1 cancel to 0.
nlohmann::json window_object(double window_start, const AccelSample* first, const AccelSample* last) {
  double x = 0, y = 0, z = 0;
  const double n = static_cast<double>(last - first);
  for (const AccelSample* s = first; s != last; ++s) {
    x += s->x;
    y += s->y;
    z += s->z;
  }
  x /= n;
  y /= n;
  z /= n;
  return {{"timestamp", round_to(window_start + kWindowSeconds / 2, 2)},
          {"accel_x", round_to(x, 2)},
          {"accel_y", round_to(y, 2)},
          {"accel_z", round_to(z, 2)},
          {"accel_magnitude", round_to(std::sqrt(x * x + y * y + z * z), 2)}};
}

}  // namespace

void parse_gpmf_for_accel(std::span<const uint8_t> buffer, double time, double duration,
                          std::vector<AccelSample>& out) {
  AccelParser(buffer, time, duration, out).parse(0, buffer.size(), 0);
}

std::string accel_windows_json(const std::vector<AccelSample>& samples) {
  nlohmann::json windows = nlohmann::json::array();
  const double first_time = samples.front().time;
  const double last_time = samples.back().time;
  // Written as a negation so that a NaN time also ends here.
  if (!(first_time < last_time)) return windows.dump();
  // Windows are numbered from the first sample and skipped over when empty,
  // so every round takes a sample or ends: a far-off timestamp cannot make
  // the walk run window by window for ever.
  size_t next = 0;
  double index = 0;
  while (true) {
    const double window_start = first_time + index * kWindowSeconds;
    const double window_end = window_start + kWindowSeconds;
    const size_t taken_from = next;
    while (next < samples.size() && samples[next].time < window_end) ++next;
    if (next > taken_from)
      windows.push_back(window_object(window_start, &samples[taken_from], &samples[next]));
    if (!(last_time > window_end) || next == samples.size()) break;
    const double holding_next = std::floor((samples[next].time - first_time) / kWindowSeconds);
    // With the first sample at 0 and the next one left at 5.03, the index jumps from 0 to 50. The
    // index + 1 keeps the walk moving when rounding puts the sample back in the current window.
    index = std::max(index + 1, holding_next);
    if (!(index < kMaxWindowIndex)) break;
  }
  return windows.dump();
}

}  // namespace sorvane::engine
