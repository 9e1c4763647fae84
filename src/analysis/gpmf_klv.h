#pragma once
// A cursor over GPMF key-length-value items inside one container. The parser
// never opens files: it is handed a byte span and walks it level by level.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "analysis/fourcc.h"

namespace sorvane::analysis {

// Container levels the telemetry parser descends: the buffer's top level,
// a device (`DEVC`) and a stream (`STRM`). Nothing deeper is opened.
inline constexpr int kMaxNestDepth = 3;

// Key, type, struct size and repeat: the header before every payload.
inline constexpr std::size_t kKlvHeaderBytes = 8;

// One item: its header fields and its payload, cut at the container's end.
struct KlvItem {
  FourCc key{};
  char type = 0;
  std::uint8_t struct_size = 0;
  std::uint16_t repeat = 0;
  std::span<const std::uint8_t> payload;  // at most struct_size x repeat bytes
};

// Why a walk ended: these are kept apart so a caller can tell a clean end
// from a truncated container.
enum class KlvWalkEnd {
  kRunning,    // items may follow
  kExhausted,  // fewer than 8 bytes left: the normal end
  kPadding,    // an item with struct size 0 (zero padding after the last item)
  kTruncated,  // the last item's payload ran past the container and was cut
};

class KlvCursor {
 public:
  // Walks the top level of `bytes`.
  explicit KlvCursor(std::span<const std::uint8_t> bytes) : KlvCursor(bytes, 1) {}

  // The next item, or nothing once the walk has ended (see end()).
  std::optional<KlvItem> next();
  KlvWalkEnd end() const { return end_; }

  // A cursor over `item`'s payload one level down; nothing when that level
  // would exceed kMaxNestDepth.
  std::optional<KlvCursor> enter(const KlvItem& item) const;

 private:
  KlvCursor(std::span<const std::uint8_t> bytes, int depth) : bytes_(bytes), depth_(depth) {}

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  int depth_ = 1;
  KlvWalkEnd end_ = KlvWalkEnd::kRunning;
};

}  // namespace sorvane::analysis
