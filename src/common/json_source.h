/*
 * Gives both kinds of JSON value the same overloads, so a template can test, read and walk either.
 * The scalar accessors report a wrong kind by a null pointer or Number::Kind::kNone, leaving the
 * error text to the caller. Callers check is_array or is_object before elements or
 * for_each_member. Returned pointers, references and key views point into the source, which must
 * outlive them.
 */
#pragma once
// The two kinds of value a record is read from, behind one set of calls:
// a JsonNode (read from text or gathered by the service envelope: repeated
// keys kept, positions known) and a parsed nlohmann value (command arguments:
// one value per key, no positions). The record reader is written once against
// these calls.
#include "common/json_node.h"
#include "common/json_type_error.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace sorvane::common::json_source {

// Matches both nlohmann::json and ordered_json, and keeps the templates below from taking a
// JsonNode.
template <typename T>
concept BasicJson = nlohmann::detail::is_basic_json<T>::value;

// The kind says which one of the three value fields is set; the others stay zero.
struct Number {
  enum class Kind { kNone, kSigned, kUnsigned, kReal };
  Kind kind = Kind::kNone;
  std::int64_t signed_value = 0;
  std::uint64_t unsigned_value = 0;
  double real = 0.0;
};

// --- JsonNode -------------------------------------------------------------

inline bool is_null(const JsonNode& node) { return node.is_null(); }
inline bool is_object(const JsonNode& node) { return node.is_object(); }
inline bool is_array(const JsonNode& node) { return node.is_array(); }
inline const std::string* as_string(const JsonNode& node) {
  // The kind is tested first because array and object nodes carry a scalar member too, one that
  // means nothing there.
  return node.kind == JsonNode::Kind::kScalar ? std::get_if<std::string>(&node.scalar) : nullptr;
}
inline const bool* as_bool(const JsonNode& node) {
  return node.kind == JsonNode::Kind::kScalar ? std::get_if<bool>(&node.scalar) : nullptr;
}
inline Number as_number(const JsonNode& node) {
  Number number;
  if (node.kind != JsonNode::Kind::kScalar) return number;
  // The variant keeps bool as its own alternative, so true is not read as 1; booleans, strings and
  // null leave kNone.
  if (const auto* value = std::get_if<std::int64_t>(&node.scalar)) {
    number.kind = Number::Kind::kSigned;
    number.signed_value = *value;
  } else if (const auto* value = std::get_if<std::uint64_t>(&node.scalar)) {
    number.kind = Number::Kind::kUnsigned;
    number.unsigned_value = *value;
  } else if (const auto* value = std::get_if<double>(&node.scalar)) {
    number.kind = Number::Kind::kReal;
    number.real = *value;
  }
  return number;
}
inline std::string describe(const JsonNode& node) { return describe_json_node(node); }
inline std::optional<TextPosition> position(const JsonNode& node) { return node.end; }
inline const std::vector<JsonNode>& elements(const JsonNode& node) { return node.elements; }

// Calls visit(key, value, key_position) for each member in order until it
// answers false.
template <typename Visit>
void for_each_member(const JsonNode& node, Visit&& visit) {
  for (const JsonMember& member : node.members) {
    if (!visit(std::string_view(member.key), member.value, std::optional<TextPosition>(member.key_end))) {
      return;
    }
  }
}

template <BasicJson Raw>
Raw raw_value(const JsonNode& node) {
  // Goes through ordered_json first; if Raw is nlohmann::json, the keys are then sorted by its
  // map.
  return Raw(to_ordered_json(node));
}

// --- nlohmann values ------------------------------------------------------

template <BasicJson J>
bool is_null(const J& value) { return value.is_null(); }
template <BasicJson J>
bool is_object(const J& value) { return value.is_object(); }
template <BasicJson J>
bool is_array(const J& value) { return value.is_array(); }
// get_ptr gives a null pointer when the stored type differs, so no exception arises.
template <BasicJson J>
const std::string* as_string(const J& value) { return value.template get_ptr<const std::string*>(); }
template <BasicJson J>
const bool* as_bool(const J& value) { return value.template get_ptr<const bool*>(); }
template <BasicJson J>
Number as_number(const J& value) {
  Number number;
  // Must come before is_number_integer, which is also true for unsigned values; in the other order
  // a value above the int64 maximum would be read as signed.
  if (value.is_number_unsigned()) {
    number.kind = Number::Kind::kUnsigned;
    number.unsigned_value = value.template get<std::uint64_t>();
  } else if (value.is_number_integer()) {
    number.kind = Number::Kind::kSigned;
    number.signed_value = value.template get<std::int64_t>();
  } else if (value.is_number_float()) {
    number.kind = Number::Kind::kReal;
    number.real = value.template get<double>();
  }
  return number;
}
template <BasicJson J>
std::string describe(const J& value) { return describe_json_value(value); }
template <BasicJson J>
std::optional<TextPosition> position(const J&) { return std::nullopt; }
template <BasicJson J>
const typename J::array_t& elements(const J& value) {
  // get_ref throws on a value that is not an array, hence the is_array check beforehand.
  return value.template get_ref<const typename J::array_t&>();
}
template <BasicJson J, typename Visit>
void for_each_member(const J& value, Visit&& visit) {
  // Members come in the container's order: sorted by key for nlohmann::json, as inserted for
  // ordered_json.
  for (const auto& [key, member] : value.template get_ref<const typename J::object_t&>()) {
    if (!visit(std::string_view(key), member, std::optional<TextPosition>())) return;
  }
}
template <BasicJson Raw, BasicJson J>
Raw raw_value(const J& value) {
  // Copies the value when the types match and converts between nlohmann types otherwise.
  return Raw(value);
}

}  // namespace sorvane::common::json_source
