#pragma once
// Big-endian integer reads over byte buffers. Every integer in MP4 boxes and
// GPMF items is big-endian; callers check that the bytes are there first.
#include <cstddef>
#include <cstdint>
#include <span>

namespace sorvane::analysis {

inline std::uint16_t read_u16_at(std::span<const std::uint8_t> bytes, std::size_t pos) {
  return static_cast<std::uint16_t>((bytes[pos] << 8) | bytes[pos + 1]);
}

inline std::uint32_t read_u32_at(std::span<const std::uint8_t> bytes, std::size_t pos) {
  return (std::uint32_t{bytes[pos]} << 24) | (std::uint32_t{bytes[pos + 1]} << 16) |
         (std::uint32_t{bytes[pos + 2]} << 8) | std::uint32_t{bytes[pos + 3]};
}

inline std::uint64_t read_u64_at(std::span<const std::uint8_t> bytes, std::size_t pos) {
  return (std::uint64_t{read_u32_at(bytes, pos)} << 32) | read_u32_at(bytes, pos + 4);
}

// The big-endian u64 in the first 8 bytes; the caller guarantees at least 8.
inline std::uint64_t read_u64(std::span<const std::uint8_t> bytes) { return read_u64_at(bytes, 0); }

}  // namespace sorvane::analysis
