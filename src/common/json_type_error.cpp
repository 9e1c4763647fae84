/*
 * Words what was found in a JSON value and sets it into the two mismatch sentences. One template
 * does the describing for both nlohmann types, and the public overloads pass through it, so equal
 * values read the same whichever type holds them.
 */
#include "common/json_type_error.h"

#include "common/real_format.h"

#include <fmt/format.h>


namespace sorvane::common {
namespace {

// Arrays and objects are named by kind alone, while scalars show their value, so a message does
// not grow with a container's contents.
template <typename Json>
std::string describe(const Json& found) {
  switch (found.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return fmt::format("boolean `{}`", found.template get<bool>());
    // Signed and unsigned differ in storage only; -5 and 5 are both worded as "integer".
    case nlohmann::json::value_t::number_integer:
      return fmt::format("integer `{}`", found.template get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return fmt::format("integer `{}`", found.template get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return fmt::format("floating point `{}`", format_real_debug(found.template get<double>()));
    case nlohmann::json::value_t::string:
      // dump() adds the quotes and escapes, so a string holding a newline still gives a one-line
      // message.
      return fmt::format("string {}", found.dump());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    // Reached by nlohmann's binary and discarded values.
    default:
      return "unknown value";
  }
}

}  // namespace

std::string describe_json_value(const nlohmann::json& found) { return describe(found); }
std::string describe_json_value(const nlohmann::ordered_json& found) { return describe(found); }

std::string type_mismatch_text(std::string_view found_description, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found_description, expected);
}
// For a value of the right kind but outside what is accepted, such as "invalid value: integer
// `300`, expected u8".
std::string value_mismatch_text(std::string_view found_description, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found_description, expected);
}

std::string invalid_type_text(const nlohmann::json& found, std::string_view expected) {
  return type_mismatch_text(describe(found), expected);
}
std::string invalid_type_text(const nlohmann::ordered_json& found, std::string_view expected) {
  return type_mismatch_text(describe(found), expected);
}

std::string invalid_value_text(const nlohmann::json& found, std::string_view expected) {
  return value_mismatch_text(describe(found), expected);
}
std::string invalid_value_text(const nlohmann::ordered_json& found, std::string_view expected) {
  return value_mismatch_text(describe(found), expected);
}

}  // namespace sorvane::common
