/*
 * Splits a reply's JSON object into the envelope's own members and a payload object holding the
 * rest. The body is parsed once into a tree whose members are then read or moved out, and the
 * first bad envelope member ends the reading with its error.
 */
#include "api/api_response.h"

#include "common/json_text_parser.h"
#include "common/json_type_error.h"

namespace sorvane::api {
namespace {

using common::JsonMember;
using common::JsonReadError;

// Reads one envelope member into `target` with the record reader's rules and
// texts; a second occurrence is refused.
template <typename Value>
std::optional<JsonReadError> read_member(JsonMember& member, bool& seen, Value& target) {
  // The flag, not the value, tells a repeat, so a second member is refused whatever the first one
  // held.
  if (seen) return JsonReadError{fmt::format("duplicate field `{}`", member.key), member.key_end};
  seen = true;
  auto value = common::read_json<Value>(member.value);
  if (!value) return std::move(value).error();
  target = std::move(*value);
  return std::nullopt;
}

}  // namespace

common::Expected<Envelope, JsonReadError> read_envelope(std::string_view body) {
  auto parsed = common::parse_json_text(body);
  if (!parsed) return common::unexpected(std::move(parsed).error());
  common::JsonNode& root = *parsed;
  if (!root.is_object()) {
    return common::unexpected(JsonReadError{
        common::type_mismatch_text(common::describe_json_node(root), "struct ApiResponse"), root.end});
  }
  Envelope envelope;
  // The payload takes the root's kind and end, standing in for the whole object when a record is
  // read from it.
  envelope.payload.kind = common::JsonNode::Kind::kObject;
  envelope.payload.end = root.end;
  bool seen_success = false, seen_error = false, seen_errors = false;
  for (JsonMember& member : root.members) {
    std::optional<JsonReadError> failure;
    if (member.key == "success") {
      failure = read_member(member, seen_success, envelope.success);
    } else if (member.key == "error") {
      failure = read_member(member, seen_error, envelope.error);
    } else if (member.key == "errors") {
      failure = read_member(member, seen_errors, envelope.errors);
    } else {
      // Repeats are not judged here: {"success": true, "id": 7, "id": 8} passes both `id` members
      // on.
      envelope.payload.members.push_back(std::move(member));
    }
    if (failure) return common::unexpected(std::move(*failure));
  }
  return envelope;
}

}  // namespace sorvane::api
