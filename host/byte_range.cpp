/*
 * Turns the text of a Range header into a whole, partial or unsatisfiable answer for a file of a
 * given size, and formats the matching Content-Range value. Parsing strips the unit, splits at the
 * dash, then reads a suffix or a first-last pair. Text that does not fit falls back to the whole
 * file.
 */
#include "byte_range.h"

#include <charconv>

#include "common/white_space.h"

namespace sorvane::host {
namespace {

// HTTP's optional white space: spaces and tabs only.
std::string_view trim(std::string_view s) { return common::trim_ascii_blanks(s, " \t"); }

// Digits only (no sign, no blanks); nothing on overflow.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars stops at the first non-digit, so without the end check "12x" would pass as 12.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string ByteRangeAnswer::content_range(std::uint64_t size) const {
  if (kind == Kind::kPartial) {
    return "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size);
  }
  return "bytes */" + std::to_string(size);
}

ByteRangeAnswer answer_byte_range(std::optional<std::string_view> header, std::uint64_t size) {
  using Kind = ByteRangeAnswer::Kind;
  const ByteRangeAnswer whole{};
  if (!header) return whole;
  std::string_view spec = trim(*header);
  constexpr std::string_view kUnit = "bytes=";
  if (spec.substr(0, kUnit.size()) != kUnit) return whole;
  spec = trim(spec.substr(kUnit.size()));
  if (spec.find(',') != std::string_view::npos) return whole;

  const auto dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view first_text = trim(spec.substr(0, dash));
  const std::string_view last_text = trim(spec.substr(dash + 1));

  if (first_text.empty()) {  // suffix form "-N": the last N bytes
    const auto suffix = parse_number(last_text);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return {Kind::kUnsatisfiable};
    // With size 100, "-30" gives 70 to 99 and "-500" gives 0 to 99.
    const std::uint64_t count = *suffix < size ? *suffix : size;
    return {Kind::kPartial, size - count, size - 1};
  }

  const auto first = parse_number(first_text);
  if (!first) return whole;
  // Avoids the wrap of 0 - 1; an empty file is turned away below before this 0 is used.
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!last_text.empty()) {
    const auto asked_last = parse_number(last_text);
    if (!asked_last || *asked_last < *first) return whole;
    if (*asked_last < last) last = *asked_last;
  }
  // From here first <= last < size holds: "90-200" of 100 bytes gives 90 to 99.
  if (*first >= size) return {Kind::kUnsatisfiable};
  return {Kind::kPartial, *first, last};
}

}  // namespace sorvane::host
