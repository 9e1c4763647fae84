/*
 * Works on the raw bytes of a request head, before they are parsed. The scan finds where the head
 * ends; the other two functions then walk it line by line, splitting at CRLF and matching header
 * names through one shared test.
 */
#include "request_head.h"

#include "common/ascii_case.h"

namespace sorvane::host {
namespace {

// The header's name when `line` is a header line named `name`, any case.
bool names_header(std::string_view line, std::string_view name) {
  // The colon must follow the name at once, so "Range" does not match "Range-Unit: x". The size
  // test keeps the index inside the line.
  return line.size() > name.size() && line[name.size()] == ':' &&
         common::starts_with_ascii_ignoring_case(line, name);
}

}  // namespace

HeadScan scan_request_head(std::string_view bytes, std::size_t max_length) {
  const auto end = bytes.find("\r\n\r\n");
  // With a limit of 100, a blank line ending at byte 100 is complete and one ending at byte 101
  // too large. 100 bytes without one are too large already, since the end could only come later.
  if (end != std::string_view::npos && end + 4 <= max_length) return {HeadScan::State::kComplete, end + 4};
  if (end != std::string_view::npos || bytes.size() >= max_length) return {HeadScan::State::kTooLarge, 0};
  return {HeadScan::State::kIncomplete, 0};
}

// The views point into `head`, which must outlive them. Starting at the first CRLF skips the
// request line.
std::vector<std::string_view> head_field_values(std::string_view head, std::string_view name) {
  std::vector<std::string_view> values;
  for (std::size_t at = head.find("\r\n"); at != std::string_view::npos && at + 2 < head.size();) {
    at += 2;
    const auto line_end = head.find("\r\n", at);
    const std::string_view line = head.substr(at, line_end == std::string_view::npos ? head.size() - at : line_end - at);
    at = line_end;
    if (!names_header(line, name)) continue;
    std::string_view value = line.substr(name.size() + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    values.push_back(value);
  }
  return values;
}

std::string prepare_request_head(std::string_view head) {
  std::string prepared;
  prepared.reserve(head.size() + kByteRangeHeader.size());
  for (std::size_t at = 0; at < head.size();) {
    auto line_end = head.find("\r\n", at);
    line_end = line_end == std::string_view::npos ? head.size() : line_end + 2;
    const std::string_view line = head.substr(at, line_end - at);
    at = line_end;
    // Dropping the client's own line leaves only renamed Range lines under this name.
    if (names_header(line, kByteRangeHeader)) continue;
    if (names_header(line, "Range")) {
      prepared += kByteRangeHeader;
      // Skips the 5 letters of "Range" and keeps the colon, value and CRLF: "Range: bytes=0-9"
      // becomes "Sorvane-Byte-Range: bytes=0-9".
      prepared += line.substr(5);
    } else {
      prepared += line;
    }
  }
  return prepared;
}

}  // namespace sorvane::host
