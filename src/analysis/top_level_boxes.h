#pragma once
// The top-level walk of an MP4/MOV file: box headers are read with short
// positioned reads, so the media data between boxes is never touched.
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/fourcc.h"
#include "analysis/read_only_file.h"

namespace sorvane::analysis {

// The largest `moov` payload loaded into memory; a bigger one counts as absent.
inline constexpr std::uint64_t kMaxMoovPayloadBytes = 100'000'000;

// Where a top-level box lies.
struct BoxLocation {
  std::uint64_t offset = 0;     // file position of the first header byte
  std::uint64_t size = 0;       // whole box length from the header
  std::uint8_t header_len = 0;  // 8, or 16 for the 64-bit size form

  bool operator==(const BoxLocation&) const = default;
};

// The first top-level box of type `type`: no box when the walk meets none
// (or an impossible size ends it), the platform's error text on I/O failure.
IoResult<std::optional<BoxLocation>> find_top_level_box(const ReadOnlyFile& file,
                                                        std::uint64_t file_length, FourCc type);

// The payload of the first top-level `moov` box (it begins with the first
// child box in both header forms), or nothing on any failure or when the
// payload exceeds kMaxMoovPayloadBytes.
std::optional<std::vector<std::uint8_t>> find_and_read_box(const ReadOnlyFile& file,
                                                           std::uint64_t file_length);

}  // namespace sorvane::analysis
