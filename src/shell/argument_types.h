#pragma once
// Reading one command argument's JSON value as the type its handler takes.
// The reasons of a refusal are the JSON reader's texts (json_type_error.h),
// so a mismatch reads the same for every command.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::shell {

using ArgumentJson = nlohmann::ordered_json;

// The value as T, or nullopt with `reason` set. Defined for: std::string
// (text), double (real: any number), std::uint32_t and std::uint64_t
// (non-negative integer: no fraction, no sign), bool, std::vector<std::string>
// and std::vector<double>.
template <typename T>
std::optional<T> read_argument(const ArgumentJson& value, std::string& reason);

template <>
std::optional<std::string> read_argument(const ArgumentJson& value, std::string& reason);
template <>
std::optional<double> read_argument(const ArgumentJson& value, std::string& reason);
template <>
std::optional<std::uint32_t> read_argument(const ArgumentJson& value, std::string& reason);
template <>
std::optional<std::uint64_t> read_argument(const ArgumentJson& value, std::string& reason);
template <>
std::optional<bool> read_argument(const ArgumentJson& value, std::string& reason);
template <>
std::optional<std::vector<std::string>> read_argument(const ArgumentJson& value,
                                                      std::string& reason);
template <>
std::optional<std::vector<double>> read_argument(const ArgumentJson& value, std::string& reason);

}  // namespace sorvane::shell
