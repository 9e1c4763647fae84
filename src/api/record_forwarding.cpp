/*
 * Sends a prepared service request and turns the reply into either a JSON value for the page or
 * one refusal text. forward runs accepted_payload to get the envelope's members, then
 * payload_value picks the one the command asked for through single_member. forward_delete skips
 * the envelope and judges by the status alone.
 */
#include "api/record_forwarding.h"

#include "api/api_response.h"
#include "api/failure_texts.h"
#include "common/json_writer.h"

namespace sorvane::api {
namespace {

// With no usable member, kList gives [] and kValue gives null, so a caller expecting a list can
// iterate without a null check.
RecordJson payload_value(const common::JsonNode& payload, const ForwardedReply& reply) {
  const common::JsonNode* member = single_member(payload, reply.payload_key);
  if (reply.form == PayloadForm::kList) {
    if (!member || !member->is_array()) return RecordJson::array();
    return common::to_ordered_json(*member);
  }
  if (!member) return nullptr;
  return common::to_ordered_json(*member);
}

}  // namespace

const common::JsonNode* single_member(const common::JsonNode& payload, std::string_view key) {
  const common::JsonNode* found = nullptr;
  for (const common::JsonMember& member : payload.members) {
    if (member.key != key) continue;
    // A second match ends the search with null, so neither of two competing values is picked. The
    // pointer returned otherwise points into `payload` and is valid only while that node lives.
    if (found) return nullptr;
    found = &member.value;
  }
  return found;
}

std::string forwarded_body(const RecordJson& data) { return common::write_json(data, common::JsonKeyOrder::kByteOrder); }

common::Expected<common::JsonNode, std::string> accepted_payload(const ServiceRequest& request,
                                                                std::string_view fallback_text) {
  auto sent = request.send();
  if (!sent) return common::unexpected(network_error_text(sent.error()));
  if (sent->body_failure) return common::unexpected(parse_error_text(*sent->body_failure));
  // Asked before the envelope is read, so a reply it has a text for is answered with that text and
  // not with a parse error.
  if (auto bodiless = bodiless_refusal_text(*sent, sent->body)) return common::unexpected(std::move(*bodiless));
  auto envelope = read_envelope(sent->body);
  if (!envelope) return common::unexpected(parse_error_text(envelope.error()));
  if (!envelope->success) {
    return common::unexpected(envelope->error ? std::move(*envelope->error) : std::string(fallback_text));
  }
  // A member of a local is not moved implicitly on return; without std::move the whole node tree
  // would be copied.
  return std::move(envelope->payload);
}

CommandResult<RecordJson> forward(const ServiceRequest& request, const ForwardedReply& reply) {
  auto payload = accepted_payload(request, reply.fallback_text);
  if (!payload) return common::unexpected(std::move(payload).error());
  return payload_value(*payload, reply);
}

CommandResult<RecordJson> forward_delete(const ServiceRequest& request, std::string_view failure_text) {
  auto sent = request.send();
  if (!sent) return common::unexpected(network_error_text(sent.error()));
  if (!sent->is_success()) return common::unexpected(std::string(failure_text));
  return RecordJson(nullptr);
}

}  // namespace sorvane::api
