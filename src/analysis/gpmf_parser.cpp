/*
 * Turns GPMF bytes into timed, scaled sensor samples. The top level is walked once to collect the
 * DEVC items, because their number and positions must be known before a stretch of time can be
 * given to them. A STRM inside a device is read to its end before its samples are built, so the
 * scale and name count wherever they stand in the stream. Samples are appended to the lists of one
 * telemetry object, block after block, and input that can't be read is skipped rather than
 * reported.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

#include "analysis/big_endian.h"
#include "analysis/gpmf_klv.h"
#include "analysis/gpmf_telemetry.h"
#include "common/utf8_text.h"

namespace sorvane::analysis {

namespace {

constexpr FourCc kDevc = fourcc("DEVC");
constexpr FourCc kStrm = fourcc("STRM");
constexpr FourCc kStnm = fourcc("STNM");
constexpr FourCc kScal = fourcc("SCAL");
constexpr FourCc kAccl = fourcc("ACCL");
constexpr FourCc kGyro = fourcc("GYRO");
constexpr FourCc kGrav = fourcc("GRAV");
constexpr FourCc kCori = fourcc("CORI");
constexpr FourCc kIori = fourcc("IORI");

bool is_sensor_key(const FourCc& key) {
  return key == kAccl || key == kGyro || key == kGrav || key == kCori || key == kIori;
}

// A key that is none of the first four lands in the IORI list, so callers pass only keys that
// is_sensor_key accepts.
std::vector<VectorSample>& samples_for(GpmfTelemetry& telemetry, const FourCc& key) {
  if (key == kAccl) return telemetry.accel;
  if (key == kGyro) return telemetry.gyro;
  if (key == kGrav) return telemetry.gravity;
  if (key == kCori) return telemetry.cori;
  return telemetry.iori;
}

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The stream name: the payload as text, NULs trimmed from both ends.
std::string stream_name(std::span<const std::uint8_t> payload) {
  std::string text = common::utf8_lossy(as_chars(payload));
  const auto first = text.find_first_not_of('\0');
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of('\0');
  // Both positions are inclusive, hence the + 1: two NULs, "Accel" and one NUL give first 2, last
  // 6 and a length of 5.
  return text.substr(first, last - first + 1);
}

float f32_at(std::span<const std::uint8_t> bytes, std::size_t pos) {
  return std::bit_cast<float>(read_u32_at(bytes, pos));
}

// The first value of a SCAL item by its type; nothing when the type is not
// a number type or the payload is too short for one value.
std::optional<double> first_scale_value(const KlvItem& item) {
  const auto& p = item.payload;
  // Lower-case integer types are signed and upper-case ones unsigned, so the bytes FF FF read as
  // -1 for 's' and 65535 for 'S'.
  switch (item.type) {
    case 'f': return p.size() >= 4 ? std::optional<double>(f32_at(p, 0)) : std::nullopt;
    case 'l':
      return p.size() >= 4 ? std::optional<double>(static_cast<std::int32_t>(read_u32_at(p, 0)))
                           : std::nullopt;
    case 'L': return p.size() >= 4 ? std::optional<double>(read_u32_at(p, 0)) : std::nullopt;
    case 's':
      return p.size() >= 2 ? std::optional<double>(static_cast<std::int16_t>(read_u16_at(p, 0)))
                           : std::nullopt;
    case 'S': return p.size() >= 2 ? std::optional<double>(read_u16_at(p, 0)) : std::nullopt;
    default: return std::nullopt;
  }
}

// What one `STRM` holds once its items have been walked.
struct StreamContents {
  double scale = 1.0;
  std::string name;
  std::optional<KlvItem> sensor;
};

// When an item repeats, the last one wins; a SCAL that can't be read leaves the scale as it was,
// 1.0 at the start.
StreamContents read_stream(KlvCursor items) {
  StreamContents stream;
  while (auto item = items.next()) {
    if (item->key == kStnm) {
      stream.name = stream_name(item->payload);
    } else if (item->key == kScal) {
      if (auto value = first_scale_value(*item)) stream.scale = *value;
    } else if (is_sensor_key(item->key)) {
      stream.sensor = *item;
    }
  }
  return stream;
}

std::string stream_label(const FourCc& key, const std::string& name) {
  const std::string_view raw(reinterpret_cast<const char*>(key.data()), key.size());
  std::string label = common::is_valid_utf8(raw) ? std::string(raw) : "????";
  if (!name.empty()) label += ":" + name;
  return label;
}

// The samples of a sensor item; each owns one struct of the payload.
void append_samples(const KlvItem& sensor, double scale, double slice_start, double slice,
                    std::vector<VectorSample>& out) {
  std::size_t width = 0;
  if (sensor.type == 's') {
    width = 2;
  } else if (sensor.type == 'f') {
    width = 4;
  } else {
    return;
  }
  const double divisor = (scale == 0.0 || !std::isfinite(scale)) ? 1.0 : scale;
  // A struct of 6 bytes holds three 16-bit values. One smaller than a single value gives 0
  // components, which makes finite false below and drops every sample.
  const std::size_t components = sensor.struct_size / width;
  for (std::size_t j = 0; j < sensor.repeat; ++j) {
    const std::size_t start = j * sensor.struct_size;
    // A cut-off payload yields its whole structs only: at 6 bytes each, 200 announced structs in
    // 1198 bytes give 199 samples.
    if (start + sensor.struct_size > sensor.payload.size()) break;
    VectorSample sample;
    sample.values.reserve(components);
    bool finite = components > 0;
    for (std::size_t c = 0; c < components; ++c) {
      const std::size_t pos = start + c * width;
      const double value =
          width == 2 ? static_cast<std::int16_t>(read_u16_at(sensor.payload, pos)) / divisor
                     : static_cast<double>(f32_at(sensor.payload, pos));
      finite = finite && std::isfinite(value);
      sample.values.push_back(value);
    }
    if (!finite) continue;
    // The time follows from the stored index and the announced count, so skipped structs shift no
    // other sample. With start 2.0, slice 1.0 and 200 structs, struct 50 lies at 2.25 and the last
    // one stays short of 3.0.
    sample.time = slice_start + slice * static_cast<double>(j) / sensor.repeat;
    out.push_back(std::move(sample));
  }
}

void parse_stream(const KlvCursor& device, const KlvItem& strm, double slice_start, double slice,
                  GpmfTelemetry& telemetry) {
  auto items = device.enter(strm);
  if (!items) return;
  StreamContents stream = read_stream(*items);
  if (!stream.sensor) return;
  const KlvItem& sensor = *stream.sensor;
  // Recorded before decoding, so a stream counts as found even when its type or values yield no
  // samples.
  telemetry.stream_names.insert(stream_label(sensor.key, stream.name));
  double scale = stream.scale;
  if (sensor.key == kAccl) {
    scale = normalize_accel_scale(scale, sensor.payload);
    telemetry.accel_scale = scale;
  } else if (scale == 0.0) {
    scale = 1.0;
  }
  append_samples(sensor, scale, slice_start, slice, samples_for(telemetry, sensor.key));
}

// The stretch of time one device block's samples are spread over.
struct BlockSpan {
  double start = 0.0;
  double length = 0.0;
};

// The span of every device block: from the sample times when given, else
// equal slices of the clip's duration.
std::vector<BlockSpan> device_spans(std::span<const std::uint8_t> bytes, const std::vector<KlvItem>& devices,
                                    double duration_seconds, std::span<const TimedBlock> blocks) {
  std::vector<BlockSpan> spans(devices.size());
  if (blocks.empty()) {
    // The caller has ruled out an empty device list, so this can't divide by zero. Four devices in
    // a 60 s clip get 15 s each.
    const double slice = duration_seconds / static_cast<double>(devices.size());
    for (std::size_t d = 0; d < devices.size(); ++d) spans[d] = {static_cast<double>(d) * slice, slice};
    return spans;
  }
  // Each device block belongs to the sample its header starts in; blocks
  // sharing one sample share its time evenly.
  std::vector<std::size_t> owner(devices.size());
  for (std::size_t d = 0; d < devices.size(); ++d) {
    // The payload points into bytes, so the difference is its offset; taking off the header length
    // gives where the block itself starts.
    const std::size_t at = static_cast<std::size_t>(devices[d].payload.data() - bytes.data()) - kKlvHeaderBytes;
    // Finds the first sample that starts after the block, so the one before it is the owner. With
    // samples at 0, 5000 and 10000, a block at 5000 finds index 2 and belongs to sample 1; a block
    // ahead of the first sample goes to sample 0.
    auto after = std::upper_bound(blocks.begin(), blocks.end(), at,
                                  [](std::size_t offset, const TimedBlock& b) { return offset < b.byte_offset; });
    owner[d] = after == blocks.begin() ? 0 : static_cast<std::size_t>(after - blocks.begin()) - 1;
  }
  // Devices stand in byte order, so those of one sample are neighbours and each pass takes one
  // such run. Two devices in a sample that starts at 3.0 and lasts 1.0 start at 3.0 and 3.5, each
  // 0.5 long.
  for (std::size_t d = 0; d < devices.size();) {
    std::size_t end = d;
    while (end < devices.size() && owner[end] == owner[d]) ++end;
    const SampleTime& time = blocks[owner[d]].time;
    const double slice = time.duration / static_cast<double>(end - d);
    for (std::size_t k = d; k < end; ++k) spans[k] = {time.start + static_cast<double>(k - d) * slice, slice};
    d = end;
  }
  return spans;
}

}  // namespace

GpmfTelemetry parse_gpmf_telemetry(std::span<const std::uint8_t> bytes, double duration_seconds,
                                   std::span<const TimedBlock> blocks) {
  GpmfTelemetry telemetry;
  KlvCursor top(bytes);
  std::vector<KlvItem> devices;
  while (auto item = top.next()) {
    if (item->key == kDevc) devices.push_back(*item);
  }
  if (devices.empty()) return telemetry;

  const std::vector<BlockSpan> spans = device_spans(bytes, devices, duration_seconds, blocks);
  for (std::size_t d = 0; d < devices.size(); ++d) {
    auto device = top.enter(devices[d]);
    if (!device) continue;
    // parse_stream enters streams through this copy, made before the loop moves the device cursor.
    const KlvCursor device_level = *device;
    while (auto item = device->next()) {
      if (item->key == kStrm && !item->payload.empty()) {
        parse_stream(device_level, *item, spans[d].start, spans[d].length, telemetry);
      }
    }
  }
  return telemetry;
}

}  // namespace sorvane::analysis
