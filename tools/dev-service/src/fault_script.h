#pragma once
// Scripted replies: tests queue answers for a route (any status, headers and
// raw body, a delay, a stall, or a connection dropped before or during the
// body) that replace the route's real handling until they are used up.
#include "dev_service/service_state.h"
#include "state_store.h"

#include <httplib.h>

#include <optional>
#include <string>

namespace sorvane::devservice {

// Reads a script: {"method", "path", "replies": [{"status", "headers",
// "body" or "json", "content_type", "delay_ms", "stall", "drop", "times"}]}.
// Throws std::invalid_argument naming the faulty field.
RouteScript parse_route_script(const Json& script);

// Takes the next reply queued for this request, if any.
std::optional<ScriptedReply> take_scripted_reply(ServiceState& state, const std::string& method,
                                                 const std::string& path);

// Answers with the reply; delays and stalls wait on `store` so that a reset
// or a stop releases them.
void play_scripted_reply(const ScriptedReply& reply, StateStore& store, httplib::Response& res);

}  // namespace sorvane::devservice
