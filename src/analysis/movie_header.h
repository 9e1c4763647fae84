#pragma once
// The movie duration (`mvhd`) and a track's identifier (`tkhd`).
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sorvane::analysis {

// Duration in seconds from an `mvhd` payload (version 0 or 1), or nothing
// when the payload is too short, the timescale is 0 or the duration is 0.
std::optional<double> mvhd_duration_seconds(std::span<const std::uint8_t> mvhd_payload);

// The movie duration of the file at `path` from `moov`/`mvhd`; any failure gives nothing.
std::optional<double> read_mvhd_duration_seconds(const std::string& path);

// The track identifier of a `tkhd` payload; 0 when it cannot be read.
std::uint32_t tkhd_track_id(std::span<const std::uint8_t> tkhd_payload);

}  // namespace sorvane::analysis
