#pragma once
// Walks over boxes laid end to end inside an in-memory buffer (the loaded
// `moov` payload). Only 32-bit sizes are understood here: a size below 8,
// the 64-bit form, or a box running past its range ends the walk.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "analysis/fourcc.h"

namespace sorvane::analysis {

using Bytes = std::span<const std::uint8_t>;

// One child found by an in-memory walk.
struct ChildBox {
  std::size_t payload_start = 0;  // just behind the 8-byte header
  FourCc fourcc{};
  std::size_t end = 0;  // one past the box's last byte

  Bytes payload(Bytes buffer) const { return buffer.subspan(payload_start, end - payload_start); }
};

// The payload of the first box of `type` among the boxes from the start of `bytes`.
std::optional<Bytes> find_inner_box(Bytes bytes, FourCc type);

// Every box from `start` up to `end` (a range inside `bytes`), in file order.
std::vector<ChildBox> each_child_box(Bytes bytes, std::size_t start, std::size_t end);

// The payload range [payload_start, end) of the first `co64` between `start` and `end`.
std::optional<std::pair<std::size_t, std::size_t>> child_box_range(Bytes bytes, std::size_t start,
                                                                   std::size_t end);

// The first child of `type` between `start` and `end`.
std::optional<ChildBox> first_child_box(Bytes bytes, std::size_t start, std::size_t end,
                                        FourCc type);

}  // namespace sorvane::analysis
