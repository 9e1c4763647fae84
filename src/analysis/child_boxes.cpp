/*
 * Finds boxes by hopping from one header to the next, using each box's own size to reach its
 * neighbour. The lookups all share one walk and differ in their visitor: returning true stops at a
 * match, returning false goes on to the end. Positions are offsets into the whole buffer, even
 * when the walk starts in the middle.
 */
#include "analysis/child_boxes.h"

#include "analysis/big_endian.h"

namespace sorvane::analysis {

namespace {

// Calls `visit(box)` for each box in [start, end) until it returns true;
// gives the box it stopped at.
template <class Visit>
std::optional<ChildBox> walk(Bytes bytes, std::size_t start, std::size_t end, Visit visit) {
  std::size_t pos = start;
  // The order matters: end - pos is unsigned and would wrap if pos were past end.
  while (pos < end && end - pos >= 8) {
    const std::uint32_t size = read_u32_at(bytes, pos);
    // A size of 0 would keep pos in place forever. Comparing with end - pos avoids an overflow in
    // pos + size.
    if (size < 8 || size > end - pos) break;
    // A box at 100 with size 24 has its type at 104, its payload from 108 and its end at 124.
    const ChildBox box{pos + 8, fourcc_at(bytes, pos + 4), pos + size};
    if (visit(box)) return box;
    pos = box.end;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ChildBox> first_child_box(Bytes bytes, std::size_t start, std::size_t end,
                                        FourCc type) {
  return walk(bytes, start, end, [&](const ChildBox& box) { return box.fourcc == type; });
}

std::optional<Bytes> find_inner_box(Bytes bytes, FourCc type) {
  auto box = first_child_box(bytes, 0, bytes.size(), type);
  if (!box) return std::nullopt;
  return box->payload(bytes);
}

std::vector<ChildBox> each_child_box(Bytes bytes, std::size_t start, std::size_t end) {
  std::vector<ChildBox> boxes;
  walk(bytes, start, end, [&](const ChildBox& box) {
    boxes.push_back(box);
    return false;
  });
  return boxes;
}

std::optional<std::pair<std::size_t, std::size_t>> child_box_range(Bytes bytes, std::size_t start,
                                                                   std::size_t end) {
  auto box = first_child_box(bytes, start, end, fourcc("co64"));
  if (!box) return std::nullopt;
  return std::pair{box->payload_start, box->end};
}

}  // namespace sorvane::analysis
