/*
 * Steps through length-prefixed items without reading past the container, recording why the walk
 * stopped.
 */
#include "analysis/gpmf_klv.h"

#include "analysis/big_endian.h"

namespace sorvane::analysis {

std::optional<KlvItem> KlvCursor::next() {
  if (end_ != KlvWalkEnd::kRunning) return std::nullopt;
  // The first test keeps the subtraction from wrapping.
  if (pos_ > bytes_.size() || bytes_.size() - pos_ < 8) {
    end_ = KlvWalkEnd::kExhausted;
    return std::nullopt;
  }
  KlvItem item;
  item.key = fourcc_at(bytes_, pos_);
  item.type = static_cast<char>(bytes_[pos_ + 4]);
  item.struct_size = bytes_[pos_ + 5];
  item.repeat = read_u16_at(bytes_, pos_ + 6);
  if (item.struct_size == 0) {
    end_ = KlvWalkEnd::kPadding;
    return std::nullopt;
  }
  // Size 6 with repeat 3 declares 18 bytes, and the next item starts after 20 because payloads are
  // padded to four.
  const std::size_t declared = std::size_t{item.struct_size} * item.repeat;
  const std::size_t start = pos_ + kKlvHeaderBytes;
  const std::size_t available = bytes_.size() - start;
  item.payload = bytes_.subspan(start, declared < available ? declared : available);
  const std::size_t padded = (declared + 3) & ~std::size_t{3};
  if (padded > available) {
    // Nothing can follow a cut item; the next call reports the end.
    end_ = declared > available ? KlvWalkEnd::kTruncated : KlvWalkEnd::kExhausted;
    pos_ = bytes_.size();
    return item;
  }
  pos_ = start + padded;
  return item;
}

std::optional<KlvCursor> KlvCursor::enter(const KlvItem& item) const {
  // Top level is depth 1, so entering from depth 3 is refused.
  if (depth_ + 1 > kMaxNestDepth) return std::nullopt;
  return KlvCursor(item.payload, depth_ + 1);
}

}  // namespace sorvane::analysis
