#pragma once
// The log of requests received, for tests to check what a client sent: raw
// target, headers in the order received and the body (long bodies cut).
#include "dev_service/service_state.h"

#include <httplib.h>

#include <string>

namespace sorvane::devservice {

// Bodies longer than this are cut in the log; "body_size" keeps the length.
inline constexpr std::size_t kLoggedBodyLimit = 64 * 1024;
// The oldest entries are dropped beyond this many, so a long demo day cannot
// grow the log without bound.
inline constexpr std::size_t kLoggedRequestLimit = 10000;

Json request_log_entry(const httplib::Request& req, const std::string& scheme);
void append_request(ServiceState& state, Json entry);

}  // namespace sorvane::devservice
