#pragma once
// The head of an HTTP request (request line and header lines) as the server
// sees it before the HTTP library parses it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::host {

struct HeadScan {
  enum class State { kIncomplete, kComplete, kTooLarge };
  State state = State::kIncomplete;
  std::size_t length = 0;  // of a complete head, its blank line included
};

// Whether `bytes` (what has arrived so far) hold a whole head of at most
// `max_length` bytes.
HeadScan scan_request_head(std::string_view bytes, std::size_t max_length);

// The header a request's byte range reaches the handlers under. The HTTP
// library would answer an unreadable "Range" itself (416) before any access
// check and cut ranges on its own; the asset route answers ranges itself.
inline constexpr std::string_view kByteRangeHeader = "Sorvane-Byte-Range";

// The values of the header lines of `head` named `name` (any case), blanks
// around them removed, in order.
std::vector<std::string_view> head_field_values(std::string_view head, std::string_view name);

// `head` with its Range headers renamed to kByteRangeHeader and any
// header the client sent under that name dropped.
std::string prepare_request_head(std::string_view head);

}  // namespace sorvane::host
