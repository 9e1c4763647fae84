#pragma once
// Byte totals of cards and copy jobs: they stop at the largest value rather
// than wrap round to a small one.
#include <cstdint>
#include <limits>

namespace sorvane::video {

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

}  // namespace sorvane::video
