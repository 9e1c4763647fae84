#pragma once
// Writers from records (declared with json_fields.h) and plain JSON values to
// compact JSON text. Record form: keys in declaration order, every key
// written, absent optional values and non-finite reals as null. Service
// request bodies use the byte-ordered form: every object's keys in ascending
// byte order.
//
// Reals are written in their shortest form that reads back to the same value,
// always as reals: "5.0", "0.1", "1e300", "1e-7".
#include "common/json_fields.h"
#include "common/json_source.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace sorvane::common {

enum class JsonKeyOrder {
  kAsGiven,    // records: declaration order
  kByteOrder,  // service request bodies
};

std::string write_json(const nlohmann::ordered_json& value, JsonKeyOrder order = JsonKeyOrder::kAsGiven);
std::string write_json(const nlohmann::json& value, JsonKeyOrder order = JsonKeyOrder::kByteOrder);

// The JSON value of a record, list, optional, enum, text, number or truth value.
template <typename T>
nlohmann::ordered_json to_json_value(const T& value);

template <typename T>
std::string to_json_text(const T& value, JsonKeyOrder order = JsonKeyOrder::kAsGiven) {
  return write_json(to_json_value(value), order);
}

// --- implementation ---------------------------------------------------------

namespace json_write_detail {

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

}  // namespace json_write_detail

template <typename T>
nlohmann::ordered_json to_json_value(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return value ? to_json_value(*value) : nlohmann::ordered_json(nullptr);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                       std::is_same_v<T, bool>) {
    return nlohmann::ordered_json(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return std::isfinite(value) ? nlohmann::ordered_json(static_cast<double>(value))
                                : nlohmann::ordered_json(nullptr);
  } else if constexpr (std::is_integral_v<T>) {
    return nlohmann::ordered_json(value);
  } else if constexpr (json_write_detail::IsVector<T>::value) {
    auto array = nlohmann::ordered_json::array();
    for (const auto& element : value) array.push_back(to_json_value(element));
    return array;
  } else if constexpr (JsonEnumType<T>) {
    constexpr auto described = json_enum_of(std::type_identity<T>{});
    return nlohmann::ordered_json(described.values.at(static_cast<std::size_t>(value)));
  } else if constexpr (JsonRecordType<T>) {
    constexpr auto record = json_record_of(std::type_identity<T>{});
    auto object = nlohmann::ordered_json::object();
    std::apply([&](const auto&... field) { ((object[std::string(field.key)] = to_json_value(value.*(field.member))), ...); },
               record.fields);
    return object;
  } else if constexpr (json_source::BasicJson<T>) {
    return nlohmann::ordered_json(value);
  } else {
    static_assert(sizeof(T) == 0, "no JSON writing for this type");
  }
}

}  // namespace sorvane::common
