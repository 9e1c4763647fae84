#pragma once
// The answer to an HTTP Range header for a file of known size. Media
// elements seek by asking for byte ranges, so this decides 200, 206 or 416.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::host {

struct ByteRangeAnswer {
  enum class Kind {
    kWhole,          // 200: no usable Range header, send the whole file
    kPartial,        // 206: send bytes [first, last]
    kUnsatisfiable,  // 416: no requested byte lies in the file
  };
  Kind kind = Kind::kWhole;
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive

  std::uint64_t length() const { return kind == Kind::kPartial ? last - first + 1 : 0; }
  // "bytes first-last/size" for 206, "bytes */size" for 416.
  std::string content_range(std::uint64_t size) const;
};

// `header` is the Range header's value, absent when the request had none.
// A header that does not parse, or asks for several ranges, is ignored (the
// whole file is sent), as HTTP allows; an end past the file is clamped.
ByteRangeAnswer answer_byte_range(std::optional<std::string_view> header, std::uint64_t size);

}  // namespace sorvane::host
