/*
 * Walks a GPMF buffer and zero-fills, in place, the payloads of streams that contain a GPS key.
 * The outer loop finds each device container, blank_device goes through its streams, and
 * holds_position looks at the keys inside one of them. Stream headers are left untouched, so the
 * walk can carry on past a stream it has just blanked.
 */
#include "analysis/position_streams.h"

#include <algorithm>

#include "analysis/fourcc.h"
#include "analysis/gpmf_klv.h"

namespace sorvane::analysis {
namespace {

constexpr FourCc kDevc = fourcc("DEVC");
constexpr FourCc kStrm = fourcc("STRM");

bool holds_position(const KlvItem& stream, const KlvCursor& device) {
  auto inside = device.enter(stream);
  if (!inside) return false;
  while (auto item = inside->next()) {
    if (item->key[0] == 'G' && item->key[1] == 'P' && item->key[2] == 'S') return true;
  }
  return false;
}

std::size_t blank_device(std::span<std::uint8_t> all, std::span<const std::uint8_t> device_bytes) {
  std::size_t blanked = 0;
  KlvCursor device(device_bytes);
  while (auto item = device.next()) {
    if (item->key != kStrm || item->type != 0 || !holds_position(*item, device)) continue;
    // The item's payload is a read-only view, so the write goes through the mutable span at the
    // same distance from its start. This needs device_bytes to lie inside all.
    const auto offset = static_cast<std::size_t>(item->payload.data() - all.data());
    std::fill_n(all.begin() + static_cast<std::ptrdiff_t>(offset), item->payload.size(), std::uint8_t{0});
    ++blanked;
  }
  return blanked;
}

}  // namespace

std::size_t blank_position_streams(std::span<std::uint8_t> gpmf) {
  std::size_t blanked = 0;
  std::size_t pos = 0;
  // Samples follow one another, each a DEVC; padding or anything else between
  // them is stepped over a word at a time (GPMF is 4-byte aligned).
  while (pos + kKlvHeaderBytes <= gpmf.size()) {
    const std::span<const std::uint8_t> rest(gpmf.data() + pos, gpmf.size() - pos);
    KlvCursor top(rest);
    auto item = top.next();
    if (!item || item->key != kDevc || item->type != 0) {
      pos += 4;
      continue;
    }
    blanked += blank_device(gpmf, item->payload);
    const std::size_t declared = std::size_t{item->struct_size} * item->repeat;
    // Payloads are padded to four bytes, so a declared size of 10 moves the position by the header
    // plus 12.
    pos += kKlvHeaderBytes + ((declared + 3) & ~std::size_t{3});
  }
  return blanked;
}

}  // namespace sorvane::analysis
