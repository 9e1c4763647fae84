#pragma once
// The texts of a JSON value that does not have the type or range a reader
// expects: "invalid type: string \"a\", expected f64". Argument decoding and
// every record reader use these, so one mismatch reads the same everywhere.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace sorvane::common {

// What was found, as it appears in the texts: null, boolean `true`,
// integer `5`, floating point `12.5`, string "x", sequence, map.
std::string describe_json_value(const nlohmann::json& found);
std::string describe_json_value(const nlohmann::ordered_json& found);

// "invalid type: {found}, expected {expected}"
std::string invalid_type_text(const nlohmann::json& found, std::string_view expected);
std::string invalid_type_text(const nlohmann::ordered_json& found, std::string_view expected);

// "invalid value: {found}, expected {expected}" (right type, out of range).
std::string invalid_value_text(const nlohmann::json& found, std::string_view expected);
std::string invalid_value_text(const nlohmann::ordered_json& found, std::string_view expected);

// The same texts from a description made elsewhere (describe_json_node).
std::string type_mismatch_text(std::string_view found_description, std::string_view expected);
std::string value_mismatch_text(std::string_view found_description, std::string_view expected);

}  // namespace sorvane::common
