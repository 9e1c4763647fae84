/*
 * Turns a parsed JsonNode tree into an nlohmann value, recursing through arrays and objects, and
 * describes a node through the shared describe_json_value. Both paths convert scalars with
 * scalar_json.
 */
#include "common/json_node.h"

#include "common/json_type_error.h"

namespace sorvane::common {
namespace {

nlohmann::ordered_json scalar_json(const JsonNode::Scalar& scalar) {
  return std::visit([](const auto& value) { return nlohmann::ordered_json(value); }, scalar);
}

}  // namespace

nlohmann::ordered_json to_ordered_json(const JsonNode& node) {
  switch (node.kind) {
    case JsonNode::Kind::kScalar:
      return scalar_json(node.scalar);
    case JsonNode::Kind::kArray: {
      auto array = nlohmann::ordered_json::array();
      for (const JsonNode& element : node.elements) array.push_back(to_ordered_json(element));
      return array;
    }
    case JsonNode::Kind::kObject: {
      auto object = nlohmann::ordered_json::object();
      // With a repeated key the later value wins but keeps the place of the first.
      for (const JsonMember& member : node.members) object[member.key] = to_ordered_json(member.value);
      return object;
    }
  }
  // Reached only when kind holds none of the enumerators.
  return nullptr;
}

std::string describe_json_node(const JsonNode& node) {
  switch (node.kind) {
    case JsonNode::Kind::kArray:
      // An empty array is described in place of the node, which spares converting its elements.
      return describe_json_value(nlohmann::ordered_json::array());
    case JsonNode::Kind::kObject:
      return describe_json_value(nlohmann::ordered_json::object());
    case JsonNode::Kind::kScalar:
      break;
  }
  return describe_json_value(scalar_json(node.scalar));
}

}  // namespace sorvane::common
