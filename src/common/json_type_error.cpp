#include "common/json_type_error.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace sorvane::common {
namespace {

std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, end);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

template <typename Json>
std::string describe(const Json& found) {
  switch (found.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return fmt::format("boolean `{}`", found.template get<bool>());
    case nlohmann::json::value_t::number_integer:
      return fmt::format("integer `{}`", found.template get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return fmt::format("integer `{}`", found.template get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return fmt::format("floating point `{}`", float_text(found.template get<double>()));
    case nlohmann::json::value_t::string:
      return fmt::format("string {}", found.dump());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "unknown value";
  }
}

}  // namespace

std::string describe_json_value(const nlohmann::json& found) { return describe(found); }
std::string describe_json_value(const nlohmann::ordered_json& found) { return describe(found); }

std::string invalid_type_text(const nlohmann::json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(found), expected);
}
std::string invalid_type_text(const nlohmann::ordered_json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(found), expected);
}

std::string invalid_value_text(const nlohmann::json& found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe(found), expected);
}
std::string invalid_value_text(const nlohmann::ordered_json& found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe(found), expected);
}

}  // namespace sorvane::common
