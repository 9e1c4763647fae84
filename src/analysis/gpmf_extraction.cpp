/*
 * Pulls the raw telemetry out of a video by walking its box structure down to the sample tables.
 * Each metadata track becomes a list of sample positions, with times when the tables give them.
 * The tracks are then tried in file order: a peek at the first bytes, a size check, and only then
 * the full read. An unsuitable track passes the turn to the next one, whereas a read error while
 * trying a track ends the search. Samples outside the file are left out at every stage, so the
 * sizes and positions agree.
 */
#include "analysis/gpmf_extraction.h"

#include <algorithm>
#include <string_view>

#include "analysis/child_boxes.h"
#include "analysis/log_text.h"
#include "common/path_text.h"
#include "analysis/movie_header.h"
#include "analysis/read_only_file.h"
#include "analysis/top_level_boxes.h"
#include "analysis/trak_handler.h"
#include "common/log.h"

namespace sorvane::analysis {

namespace {

constexpr FourCc kDevc = fourcc("DEVC");

// The first comparison catches a sum that wrapped past 64 bits, which would otherwise look like a
// small, valid end. A sample ending exactly at the file's end is inside.
bool inside_file(const SampleRef& sample, std::uint64_t file_length) {
  const std::uint64_t end = sample.offset + sample.size;
  return end >= sample.offset && end <= file_length;
}

std::string path_text(const std::string& path) { return common::utf8_lossy(path); }

// What reading one track gave: its bytes, nothing to go on with, or an I/O
// error that ends the extraction.
struct TrackRead {
  // Empty only together with io_failed, so a caller that has ruled out the failure may dereference
  // it.
  std::optional<GpmfTrackBytes> track;
  bool io_failed = false;
};

// Reads every in-file sample in order, merging neighbours into one read;
// each in-file sample's place is noted with its time when the track has times.
TrackRead read_track_bytes(const ReadOnlyFile& file, std::uint64_t file_length,
                           const GpmfTrackInfo& track, std::uint64_t total) {
  GpmfTrackBytes read;
  // The total must be the full sum of the in-file sample sizes for this same file length, because
  // the reads below write into the buffer without checking its end.
  read.bytes.resize(total);
  std::size_t filled = 0;
  const auto& samples = track.samples;
  // Times are matched to samples by index, so a count that differs disables them all and leaves
  // blocks empty.
  const bool timed = track.times.size() == samples.size();
  for (std::size_t i = 0; i < samples.size();) {
    if (!inside_file(samples[i], file_length)) {
      ++i;
      continue;
    }
    const std::uint64_t offset = samples[i].offset;
    std::uint64_t length = 0;
    std::size_t j = i;
    // Samples at 100 (50 bytes), 150 (30) and 400 (20) become two reads, 80 bytes at 100 and 20 at
    // 400, with blocks at 0, 50 and 80. The first sample was checked above, so the body may run
    // before the condition.
    do {
      // Noted before length grows, so it is where this sample starts in the joined bytes, not in
      // the file.
      if (timed) read.blocks.push_back({filled + length, track.times[j]});
      length += samples[j++].size;
    } while (j < samples.size() && inside_file(samples[j], file_length) && samples[j].offset == offset + length);
    // A non-empty answer signals a failed read; the partly filled buffer is then dropped.
    if (!read_exact_into(file, offset, read.bytes.data() + filled, length).empty()) return {{}, true};
    filled += length;
    i = j;
  }
  return {std::move(read), false};
}

// The bytes of the track's in-file samples; counting stops once it passes `ceiling`.
std::uint64_t in_file_bytes(const GpmfTrackInfo& track, std::uint64_t file_length,
                            std::uint64_t ceiling) {
  std::uint64_t total = 0;
  for (const SampleRef& s : track.samples) {
    if (inside_file(s, file_length)) total += s.size;
    // Tables may list overlapping samples, so the sum can exceed the file's size. A result above
    // the ceiling means only "too large", not the real total.
    if (total > ceiling) break;
  }
  return total;
}

}  // namespace

std::optional<GpmfTrackInfo> parse_trak_for_gpmf(std::span<const std::uint8_t> trak,
                                                 std::uint64_t file_length) {
  auto log = sorvane::log::logger(sorvane::log::kAnalysis);
  auto mdia = find_inner_box(trak, fourcc("mdia"));
  if (!mdia) return std::nullopt;
  auto hdlr = find_inner_box(*mdia, fourcc("hdlr"));
  if (!hdlr) return std::nullopt;
  // The handler is checked before the sample tables, so video and audio tracks are dropped without
  // parsing them.
  auto handler = metadata_handler(*hdlr);
  if (!handler) return std::nullopt;
  auto tkhd = find_inner_box(trak, fourcc("tkhd"));
  if (!tkhd) return std::nullopt;
  const std::uint32_t track_id = tkhd_track_id(*tkhd);
  log->info("Found {} handler in track {} (checking for GPMF data)", *handler, track_id);

  auto minf = find_inner_box(*mdia, fourcc("minf"));
  if (!minf) return std::nullopt;
  auto stbl = find_inner_box(*minf, fourcc("stbl"));
  if (!stbl) return std::nullopt;
  auto stsz = find_inner_box(*stbl, fourcc("stsz"));
  if (!stsz) return std::nullopt;
  auto sizes = parse_stsz_sizes(*stsz, file_length);
  if (!sizes) return std::nullopt;
  std::optional<std::vector<std::uint64_t>> offsets;
  // The 64-bit table is consulted only when the 32-bit one is absent; an unreadable stco rejects
  // the track even if a co64 exists.
  if (auto stco = find_inner_box(*stbl, fourcc("stco"))) {
    offsets = parse_stco(*stco);
  } else if (auto co64 = find_inner_box(*stbl, fourcc("co64"))) {
    offsets = parse_co64(*co64);
  }
  if (!offsets) return std::nullopt;
  auto stsc = find_inner_box(*stbl, fourcc("stsc"));
  if (!stsc) return std::nullopt;
  auto rows = parse_stsc(*stsc);
  if (!rows) return std::nullopt;
  GpmfTrackInfo info{build_sample_offsets(*sizes, *offsets, *rows), track_id, {}};
  // The times are a bonus: without them the blocks are spread evenly.
  auto mdhd = find_inner_box(*mdia, fourcc("mdhd"));
  auto stts = find_inner_box(*stbl, fourcc("stts"));
  auto timescale = mdhd ? mdhd_timescale(*mdhd) : std::nullopt;
  if (stts && timescale) {
    // The count comes from the samples actually built, which keeps the times in step with them.
    if (auto times = sample_times(*stts, *timescale, info.samples.size())) info.times = std::move(*times);
  }
  return info;
}

std::optional<std::vector<std::uint8_t>> extract_gpmf_binary(const std::string& path) {
  auto track = extract_gpmf_track(path);
  if (!track) return std::nullopt;
  return std::move(track->bytes);
}

std::optional<GpmfTrackBytes> extract_gpmf_track(const std::string& path) {
  auto log = sorvane::log::logger(sorvane::log::kAnalysis);
  auto file = ReadOnlyFile::open(path);
  if (!file.ok()) return std::nullopt;
  auto length = file.value->length();
  if (!length.ok()) return std::nullopt;
  const std::uint64_t file_length = *length.value;

  std::vector<GpmfTrackInfo> tracks;
  // Without a usable movie box the list stays empty and the next check reports it.
  if (auto moov = find_and_read_box(*file.value, file_length)) {
    for (const ChildBox& child : each_child_box(*moov, 0, moov->size())) {
      if (child.fourcc != fourcc("trak")) continue;
      if (auto track = parse_trak_for_gpmf(child.payload(*moov), file_length)) {
        tracks.push_back(std::move(*track));
      }
    }
  }
  if (tracks.empty()) {
    log->info("No gpmd/meta tracks found in {}", path_text(path));
    return std::nullopt;
  }

  // Never more than the file holds, and never more than the fixed ceiling.
  const std::uint64_t ceiling = std::min(file_length, kMaxGpmfBytes);
  for (const GpmfTrackInfo& track : tracks) {
    log->info("Trying track #{} ({} samples) in {}", track.track_id, track.samples.size(),
              path_text(path));
    auto first = std::find_if(track.samples.begin(), track.samples.end(),
                              [&](const SampleRef& s) { return inside_file(s, file_length); });
    if (first == track.samples.end()) continue;
    // Four bytes can be read from the file only if they all belong to this sample. A shorter first
    // sample skips the peek and is judged after the full read, when its bytes have been joined to
    // the next sample's.
    if (first->size > 3) {
      std::uint8_t head[4];
      if (!read_exact_into(*file.value, first->offset, head, 4).empty()) return std::nullopt;
      if (!starts_with_fourcc(head, kDevc)) {
        log->info("Track #{} first sample has no DEVC header (first 4 bytes: {}), skipping "
                  "without full read",
                  track.track_id, format_byte_list(head));
        continue;
      }
    }
    const std::uint64_t total = in_file_bytes(track, file_length, ceiling);
    // Tested before the read because the read allocates the whole total at once.
    if (total > ceiling) {
      log->warn("Track #{} telemetry exceeds {} bytes, skipping", track.track_id, ceiling);
      continue;
    }
    TrackRead read = read_track_bytes(*file.value, file_length, track, total);
    if (read.io_failed) return std::nullopt;
    const auto& bytes = read.track->bytes;
    // This decides for tracks whose first sample was too short to peek at; for the others it
    // repeats the test on the joined bytes.
    if (starts_with_fourcc(bytes, kDevc)) {
      log->info("Found GPMF data in track #{} — {} bytes (starts with DEVC)", track.track_id,
                bytes.size());
      return std::move(*read.track);
    }
    // The joined data may hold fewer than four bytes, so the logged head is cut to what exists.
    const std::span<const std::uint8_t> head(bytes.data(), std::min<std::size_t>(bytes.size(), 4));
    log->info("Track #{} has {} bytes but no DEVC header (first 4 bytes: {}), skipping",
              track.track_id, bytes.size(), format_byte_list(head));
  }
  log->warn("Found {} meta tracks but none contained GPMF data", tracks.size());
  return std::nullopt;
}

}  // namespace sorvane::analysis
