/*
 * Walks the boxes at the top of an MP4 or MOV file from header to header, each size giving the
 * position of the next one. find_top_level_box keeps three outcomes apart, a box, no box and a
 * failed read, while find_and_read_box builds on it and folds the last two into an empty result.
 */
#include "analysis/top_level_boxes.h"

#include <array>

#include "analysis/big_endian.h"

namespace sorvane::analysis {

namespace {

// One header as read at `offset`: the box, or no box when its size is
// impossible or it runs past the end of the file.
IoResult<std::optional<BoxLocation>> read_header_at(const ReadOnlyFile& file,
                                                    std::uint64_t file_length,
                                                    std::uint64_t offset, FourCc* type) {
  using Result = IoResult<std::optional<BoxLocation>>;
  std::array<std::uint8_t, 8> header{};
  if (auto error = read_exact_into(file, offset, header.data(), header.size()); !error.empty()) {
    return Result::failure(std::move(error));
  }
  const std::span<const std::uint8_t> bytes(header);
  const std::uint32_t size32 = read_u32_at(bytes, 0);
  *type = fourcc_at(bytes, 4);

  std::uint64_t size = size32;
  std::uint8_t header_len = 8;
  std::uint64_t minimum = 8;
  // A 32-bit size of 1 announces that the real size follows as a 64-bit number, so the header
  // grows to 16 bytes and no valid box can be smaller than that.
  if (size32 == 1) {
    std::array<std::uint8_t, 8> large{};
    if (auto error = read_exact_into(file, offset + 8, large.data(), large.size());
        !error.empty()) {
      return Result::failure(std::move(error));
    }
    size = read_u64(large);
    header_len = 16;
    minimum = 16;
  }
  // offset < file_length here, so file_length - offset cannot wrap.
  if (size < minimum || size > file_length - offset) return Result::success(std::nullopt);
  return Result::success(BoxLocation{offset, size, header_len});
}

}  // namespace

IoResult<std::optional<BoxLocation>> find_top_level_box(const ReadOnlyFile& file,
                                                        std::uint64_t file_length, FourCc type) {
  using Result = IoResult<std::optional<BoxLocation>>;
  std::uint64_t offset = 0;
  // Fewer than 8 bytes at the end cannot hold a header and end the walk without an error.
  while (offset < file_length && file_length - offset >= 8) {
    FourCc found{};
    auto header = read_header_at(file, file_length, offset, &found);
    if (!header.ok()) return header;
    if (!*header.value) return Result::success(std::nullopt);
    if (found == type) return header;
    // The accepted size is at least 8 and no more than what is left, so the walk always advances
    // and never passes the file's end. A 24-byte box at 0 leads to offset 24.
    offset += (*header.value)->size;
  }
  return Result::success(std::nullopt);
}

std::optional<std::vector<std::uint8_t>> find_and_read_box(const ReadOnlyFile& file,
                                                           std::uint64_t file_length) {
  auto found = find_top_level_box(file, file_length, fourcc("moov"));
  if (!found.ok() || !*found.value) return std::nullopt;
  const BoxLocation& moov = **found.value;
  // Cannot wrap, because a box smaller than its own header was already rejected.
  const std::uint64_t payload_len = moov.size - moov.header_len;
  if (payload_len > kMaxMoovPayloadBytes) return std::nullopt;
  // The size was checked against the file length, so these bytes exist.
  auto payload = read_exact_at(file, moov.offset + moov.header_len, payload_len);
  if (!payload.ok()) return std::nullopt;
  return std::move(*payload.value);
}

}  // namespace sorvane::analysis
