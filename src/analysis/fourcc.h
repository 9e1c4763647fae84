#pragma once
// Four-character codes of boxes and GPMF keys, compared as their raw bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace sorvane::analysis {

using FourCc = std::array<std::uint8_t, 4>;

constexpr FourCc fourcc(std::string_view text) {
  return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
          static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])};
}

inline FourCc fourcc_at(std::span<const std::uint8_t> bytes, std::size_t pos) {
  return {bytes[pos], bytes[pos + 1], bytes[pos + 2], bytes[pos + 3]};
}

// True when `bytes` holds at least four bytes and they are `code`.
inline bool starts_with_fourcc(std::span<const std::uint8_t> bytes, FourCc code) {
  return bytes.size() >= 4 && fourcc_at(bytes, 0) == code;
}

}  // namespace sorvane::analysis
