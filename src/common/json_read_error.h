#pragma once
// Why a JSON reading failed, and where in the text it stopped.
#include <cstdint>
#include <optional>
#include <string>

namespace sorvane::common {

// Where reading stopped: 1-based line, column = bytes read on that line
// (0 before the first byte of a line).
struct TextPosition {
  std::uint32_t line = 1;
  std::uint32_t column = 0;
  bool operator==(const TextPosition&) const = default;
};

struct JsonReadError {
  std::string message;                  // "missing field `id`"
  std::optional<TextPosition> position;  // known when read from text

  // The message, with " at line {} column {}" when the position is known.
  std::string text() const;
};

}  // namespace sorvane::common
