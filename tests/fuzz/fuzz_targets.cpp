/*
 * Feeds arbitrary bytes to the readers of clips, telemetry, JSON, pictures and update signatures.
 * Most results are thrown away, since a run fails only by a crash, a sanitizer report or a trap.
 * Traps guard the properties that must hold for every input, such as written JSON being readable
 * again. Readers that want a path get the bytes through an in-memory file, which has to outlive
 * the calls that use its path. Log level and verification key are set once per process, so
 * repeated calls stay cheap and behave alike.
 */
#include "fuzz_targets.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "analysis/child_boxes.h"
#include "analysis/gpmf_extraction.h"
#include "analysis/gpmf_telemetry.h"
#include "analysis/gpmf_trak_candidates.h"
#include "analysis/position_streams.h"
#include "analysis/movie_header.h"
#include "analysis/read_only_file.h"
#include "analysis/sample_tables.h"
#include "analysis/telemetry_sidecar.h"
#include "analysis/top_level_boxes.h"
#include "common/json_text_parser.h"
#include "common/json_writer.h"
#include "common/log.h"
#include "gpmf_accel.h"
#include "host/minisign_verifier.h"
#include "video/base64.h"
#include "video/image_decoding.h"
#include "video/image_signature.h"

namespace sorvane::fuzz {

namespace {

namespace a = sorvane::analysis;

// An in-memory file holding the input, reachable by path like a clip on disk.
class MemoryFile {
 public:
  // write may take fewer bytes than asked, so the loop goes on from what is done. When
  // memfd_create fails, fd_ is negative, nothing is written and ok() is false.
  MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(::memfd_create("fuzz-clip", 0)) {
    for (std::size_t done = 0; fd_ >= 0 && done < size;) {
      const ssize_t n = ::write(fd_, data + done, size - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Opening this path gives a new file description that starts at offset 0, although fd_ itself
  // stands at the end after writing. The path is valid only while this object keeps fd_ open.
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The static initializer runs once, so calling this at the head of each target costs only a check
// after the first time.
void quiet_logs() {
  static const bool done = [] {
    sorvane::log::logger(sorvane::log::kAnalysis)->set_level(spdlog::level::off);
    return true;
  }();
  (void)done;
}

}  // namespace

void fuzz_box_reader(const std::uint8_t* data, std::size_t size) {
  quiet_logs();
  MemoryFile memory(data, size);
  if (!memory.ok()) return;
  auto file = a::ReadOnlyFile::open(memory.path());
  if (!file.ok()) return;
  (void)a::find_top_level_box(*file.value, size, a::fourcc("ftyp"));
  // The size comes from the input itself, so it is compared with the limit before that many bytes
  // are read into memory.
  if (auto moov = a::find_top_level_box(*file.value, size, a::fourcc("moov"));
      moov.ok() && *moov.value && (*moov.value)->size <= a::kMaxMoovPayloadBytes) {
    // The read starts at the box's own header, which is why header_len is passed on with the bytes
    // below.
    auto whole = a::read_exact_at(*file.value, (*moov.value)->offset, (*moov.value)->size);
    if (whole.ok()) {
      for (const auto& tables : a::find_gpmf_trak_table_candidates(*whole.value, (*moov.value)->header_len)) {
        (void)a::plan_gpmf_chunks(tables.sample_sizes, tables.chunk_offsets, tables.stsc_pairs);
      }
    }
  }
  (void)a::concat_gpmf_sample_bytes(memory.path());
  (void)a::read_mvhd_duration_seconds(memory.path());
  (void)a::extract_gpmf_binary(memory.path());

  // The table readers straight on the bytes, as if they were a payload.
  const a::Bytes bytes(data, size);
  (void)a::each_child_box(bytes, 0, size);
  (void)a::parse_stsz_sizes(bytes, size);
  (void)a::parse_chunk_offsets_payload(bytes, 8);
  if (auto rows = a::parse_stsc(bytes); rows) {
    // Both tables are read from the same bytes and combined only if both parse. The list of sample
    // sizes is cut at 4096 entries of 3 bytes, so a large input does not make a large table.
    if (auto offsets = a::parse_stco(bytes); offsets) {
      std::vector<std::uint32_t> sizes(std::min<std::size_t>(size, 4096), 3);
      (void)a::build_sample_offsets(sizes, *offsets, *rows);
    }
  }
}

void fuzz_gpmf_parser(const std::uint8_t* data, std::size_t size) {
  quiet_logs();
  double duration = 10.0;
  // memcpy because the input need not be aligned for a double. The same eight bytes stay part of
  // the GPMF data; shorter input keeps 10.0.
  if (size >= 8) std::memcpy(&duration, data, sizeof duration);  // any double, NaN and infinities too
  auto telemetry = a::parse_gpmf_telemetry(a::Bytes(data, size), duration);
  (void)a::sanitize_detection_telemetry(telemetry);
  (void)a::parse_gpmf_telemetry(a::Bytes(data, size), 12.5);
  // blank_position_streams gets a copy, since the fuzzer's input must not be modified.
  std::vector<std::uint8_t> shared(data, data + size);
  (void)a::blank_position_streams(shared);

  // The engine's own accelerometer reader of the same bytes.
  std::vector<sorvane::engine::AccelSample> accel;
  // Here the input's double serves as the start time of the buffer, with a fixed length of 1.001,
  // so sample times can be NaN or infinite when the windows are built.
  sorvane::engine::parse_gpmf_for_accel(a::Bytes(data, size), duration, 1.001, accel);
  if (!accel.empty()) (void)sorvane::engine::accel_windows_json(accel);
}

void fuzz_json_reader(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = common::parse_json_text(text);
  if (!parsed) {
    (void)parsed.error().text();
    return;
  }
  (void)common::describe_json_node(*parsed);
  // What was read must write back as JSON the reader takes again.
  const std::string written = common::write_json(common::to_ordered_json(*parsed));
  // A trap makes the fuzzer keep the input as a failure, just like a crash.
  if (!common::parse_json_text(written)) __builtin_trap();
}

void fuzz_image_signature(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const bool image = video::has_image_signature(bytes);
  // A signature is a prefix: longer content never changes the answer.
  if (size > 8 && video::has_image_signature(bytes.first(8)) != image) __builtin_trap();
  auto decoded = video::base64_decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (decoded) {
    (void)video::has_image_signature(*decoded);
    // Encoding rounds up to whole groups of four characters, hence the margin: if two characters
    // decode to one byte, they come back as four, within the 2 + 3 allowed.
    if (video::base64_encode(*decoded).size() > size + 3) __builtin_trap();
  }
}

void fuzz_image_decoding(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::optional<video::ImageFormat> claimed = video::claimed_image_format(bytes);
  // Both formats are tried whatever the signature claims. An empty claim equals neither format, so
  // a picture accepted without a known signature traps as well.
  for (const video::ImageFormat format : {video::ImageFormat::kJpeg, video::ImageFormat::kPng}) {
    if (video::whole_image_refusal(bytes, format)) continue;
    // A picture taken whole is of the kind its signature claims, and ends
    // where its data ends: a byte more is refused.
    if (claimed != format) __builtin_trap();
    std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
    longer.push_back(0);
    if (!video::whole_image_refusal(longer, format)) __builtin_trap();
  }
}

void fuzz_update_signature(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A fixed key keeps runs repeatable: the same input meets the same key bytes each time, 1, 8, 15
  // and so on.
  static const host::MinisignPublicKey key = [] {
    host::MinisignPublicKey fixed;
    for (std::size_t i = 0; i < fixed.key.size(); ++i) fixed.key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    fixed.key_id = {1, 2, 3, 4, 5, 6, 7, 8};
    return fixed;
  }();
  static const std::uint8_t update[] = {'u', 'p', 'd', 'a', 't', 'e'};
  MemoryFile file(update, sizeof update);
  // Refusal by exception is a normal outcome. Each call has its own try block so that a throw in
  // one does not skip the next, and anything not derived from std::exception still ends the run.
  try {
    (void)host::verify_minisign(file.path(), text, key);
  } catch (const std::exception&) {
  }
  try {
    (void)host::parse_configured_public_key(text);
  } catch (const std::exception&) {
  }
  try {
    (void)host::parse_public_key_line(text);
  } catch (const std::exception&) {
  }
}

}  // namespace sorvane::fuzz
