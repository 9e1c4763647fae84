#pragma once
// A JSON value as read from text, before it becomes a record. Unlike
// nlohmann's values it keeps every member of an object in order, repeated
// keys included, and where each value ended in the text, so record readers
// can refuse a repeated key and say where reading stopped.
#include "common/json_read_error.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvane::common {

struct JsonMember;

struct JsonNode {
  using Scalar = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string>;
  enum class Kind { kScalar, kArray, kObject };

  Kind kind = Kind::kScalar;
  Scalar scalar = nullptr;
  std::vector<JsonNode> elements;   // kArray
  std::vector<JsonMember> members;  // kObject, in order, repeats kept
  TextPosition end;                 // where the value ended in the text

  bool is_null() const { return kind == Kind::kScalar && scalar.index() == 0; }
  bool is_object() const { return kind == Kind::kObject; }
  bool is_array() const { return kind == Kind::kArray; }
};

struct JsonMember {
  std::string key;
  TextPosition key_end;
  JsonNode value;
};

// The node as a plain JSON value; of a repeated key the later value wins.
nlohmann::ordered_json to_ordered_json(const JsonNode& node);

// What the node is, in the words of json_type_error.h ("string \"x\"", "map").
std::string describe_json_node(const JsonNode& node);

}  // namespace sorvane::common
