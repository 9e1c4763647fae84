/*
 * Turns one JSON value into the C++ type a handler takes, or returns nullopt with the reason
 * filled in. The integer types share one range-checked reader, and the lists read each element
 * through the same read_argument, so an element follows the rules of a single value.
 */
#include "shell/argument_types.h"

#include "common/json_type_error.h"

#include <limits>
#include <string_view>

namespace sorvane::shell {
namespace {

template <typename Unsigned>
std::optional<Unsigned> read_unsigned(const ArgumentJson& value, std::string_view expected,
                                      std::string& reason) {
  if (value.is_number_unsigned()) {
    // Read at 64 bits first, so the limit is tested before narrowing. For a u32, 4294967295
    // passes, while 4294967296 is refused instead of wrapping to 0.
    const auto number = value.get<std::uint64_t>();
    if (number <= std::numeric_limits<Unsigned>::max()) return static_cast<Unsigned>(number);
    reason = common::invalid_value_text(value, expected);
    return std::nullopt;
  }
  // The parser stores only negative integers as signed.
  if (value.is_number_integer()) {
    // A negative integer such as -1 is the right kind of number but out of range, so it gets the
    // invalid value text. A fraction such as 1.5 falls through to the invalid type text.
    reason = common::invalid_value_text(value, expected);
    return std::nullopt;
  }
  reason = common::invalid_type_text(value, expected);
  return std::nullopt;
}

template <typename Element>
std::optional<std::vector<Element>> read_list(const ArgumentJson& value, std::string& reason) {
  if (!value.is_array()) {
    reason = common::invalid_type_text(value, "a sequence");
    return std::nullopt;
  }
  std::vector<Element> elements;
  elements.reserve(value.size());
  for (const auto& element : value) {
    // The first bad element refuses the whole list, and its reason is passed on as it stands,
    // without its position. An empty array gives an empty list.
    auto read = read_argument<Element>(element, reason);
    if (!read) return std::nullopt;
    elements.push_back(std::move(*read));
  }
  return elements;
}

}  // namespace

template <>
std::optional<std::string> read_argument(const ArgumentJson& value, std::string& reason) {
  if (value.is_string()) return value.get<std::string>();
  reason = common::invalid_type_text(value, "a string");
  return std::nullopt;
}

template <>
std::optional<double> read_argument(const ArgumentJson& value, std::string& reason) {
  // Integers count as well, so 3 is read as 3.0.
  if (value.is_number()) return value.get<double>();
  reason = common::invalid_type_text(value, "f64");
  return std::nullopt;
}

template <>
std::optional<std::uint32_t> read_argument(const ArgumentJson& value, std::string& reason) {
  return read_unsigned<std::uint32_t>(value, "u32", reason);
}

template <>
std::optional<std::uint64_t> read_argument(const ArgumentJson& value, std::string& reason) {
  return read_unsigned<std::uint64_t>(value, "u64", reason);
}

template <>
std::optional<bool> read_argument(const ArgumentJson& value, std::string& reason) {
  if (value.is_boolean()) return value.get<bool>();
  reason = common::invalid_type_text(value, "a boolean");
  return std::nullopt;
}

template <>
std::optional<std::vector<std::string>> read_argument(const ArgumentJson& value,
                                                      std::string& reason) {
  return read_list<std::string>(value, reason);
}

template <>
std::optional<std::vector<double>> read_argument(const ArgumentJson& value, std::string& reason) {
  return read_list<double>(value, reason);
}

}  // namespace sorvane::shell
