/*
 * Collects the sample tables of the metadata tracks in a moov buffer. Each trak child is descended
 * box by box, from mdia through minf to stbl, and a needed box that is absent or can't be read
 * drops that track while the walk goes on to the next. The sizes, pairs and offsets are handed
 * over as vectors, whereas the table position only has meaning for the buffer passed in.
 */
#include "analysis/gpmf_trak_candidates.h"

#include <optional>

#include "analysis/child_boxes.h"
#include "analysis/trak_handler.h"

namespace sorvane::analysis {

namespace {

std::optional<ChildBox> child_of(Bytes moov, const ChildBox& parent, std::string_view type) {
  return first_child_box(moov, parent.payload_start, parent.end, fourcc(type));
}

std::optional<GpmfTrakTables> trak_tables(Bytes moov, const ChildBox& trak) {
  auto mdia = child_of(moov, trak, "mdia");
  if (!mdia) return std::nullopt;
  auto hdlr = child_of(moov, *mdia, "hdlr");
  // The handler is checked before the tables are parsed, so a track of another kind is turned away
  // early.
  if (!hdlr || !metadata_handler(hdlr->payload(moov))) return std::nullopt;
  auto minf = child_of(moov, *mdia, "minf");
  if (!minf) return std::nullopt;
  auto stbl = child_of(moov, *minf, "stbl");
  if (!stbl) return std::nullopt;
  auto stsz = child_of(moov, *stbl, "stsz");
  auto stsc = child_of(moov, *stbl, "stsc");
  if (!stsz || !stsc) return std::nullopt;

  GpmfTrakTables tables;
  auto sizes = parse_stsz_sizes(stsz->payload(moov));
  auto pairs = parse_stsc_pairs(stsc->payload(moov));
  if (!sizes || !pairs) return std::nullopt;
  tables.sample_sizes = std::move(*sizes);
  tables.stsc_pairs = std::move(*pairs);

  std::optional<std::vector<std::uint64_t>> offsets;
  // Counted from the start of moov in both branches below, not from the start of stbl.
  std::size_t table_payload = 0;
  if (auto stco = child_of(moov, *stbl, "stco")) {
    // An unreadable `stco` rejects the track; `co64` is not consulted then.
    offsets = parse_chunk_offsets_payload(stco->payload(moov), 4);
    table_payload = stco->payload_start;
    tables.offset_width = 4;
  } else if (auto range = child_box_range(moov, stbl->payload_start, stbl->end)) {
    offsets = parse_chunk_offsets_payload(moov.subspan(range->first, range->second - range->first), 8);
    table_payload = range->first;
    tables.offset_width = 8;
  }
  if (!offsets) return std::nullopt;
  tables.chunk_offsets = std::move(*offsets);
  // Skips 4 bytes of version and flags and 4 bytes of entry count: a payload at 1000 has its first
  // offset at 1008.
  tables.offsets_table_pos = table_payload + 8;
  return tables;
}

}  // namespace

std::vector<GpmfTrakTables> find_gpmf_trak_table_candidates(std::span<const std::uint8_t> moov,
                                                            std::size_t first_child) {
  std::vector<GpmfTrakTables> candidates;
  if (first_child > moov.size()) return candidates;
  for (const ChildBox& child : each_child_box(moov, first_child, moov.size())) {
    if (child.fourcc != fourcc("trak")) continue;
    if (auto tables = trak_tables(moov, child)) candidates.push_back(std::move(*tables));
  }
  return candidates;
}

}  // namespace sorvane::analysis
