/*
 * Reads fields at fixed places in two box payloads, whose first byte, the version, decides the
 * field widths and so the positions. The file reader loads the movie box and hands the inner
 * payload to the same parser, and a step that fails ends it with nothing.
 */
#include "analysis/movie_header.h"

#include "analysis/big_endian.h"
#include "analysis/child_boxes.h"
#include "analysis/read_only_file.h"
#include "analysis/top_level_boxes.h"

namespace sorvane::analysis {

std::optional<double> mvhd_duration_seconds(std::span<const std::uint8_t> mvhd) {
  if (mvhd.empty()) return std::nullopt;
  std::uint32_t timescale = 0;
  std::uint64_t duration = 0;
  if (mvhd[0] == 1) {
    // Version 1 has 8-byte creation and modification times, which move the timescale from 12 to
    // 20: 4 + 8 + 8.
    if (mvhd.size() < 32) return std::nullopt;
    timescale = read_u32_at(mvhd, 20);
    duration = read_u64_at(mvhd, 24);
  } else {
    if (mvhd.size() < 20) return std::nullopt;
    timescale = read_u32_at(mvhd, 12);
    duration = read_u32_at(mvhd, 16);
  }
  if (timescale == 0 || duration == 0) return std::nullopt;
  // A duration of 90000 at a timescale of 600 gives 150 s.
  return static_cast<double>(duration) / static_cast<double>(timescale);
}

std::optional<double> read_mvhd_duration_seconds(const std::string& path) {
  auto file = ReadOnlyFile::open(path);
  if (!file.ok()) return std::nullopt;
  auto length = file.value->length();
  if (!length.ok()) return std::nullopt;
  auto moov = find_and_read_box(*file.value, *length.value);
  if (!moov) return std::nullopt;
  auto mvhd = find_inner_box(*moov, fourcc("mvhd"));
  if (!mvhd) return std::nullopt;
  return mvhd_duration_seconds(*mvhd);
}

std::uint32_t tkhd_track_id(std::span<const std::uint8_t> tkhd) {
  if (tkhd.empty()) return 0;
  if (tkhd[0] == 0) return tkhd.size() >= 16 ? read_u32_at(tkhd, 12) : 0;
  // The identifier fills bytes 20 to 23, hence a size above 23.
  return tkhd.size() > 23 ? read_u32_at(tkhd, 20) : 0;
}

}  // namespace sorvane::analysis
