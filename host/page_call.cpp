/*
 * Checks the ids a page sends and ties a call's later answer to the event hub. The call is opened
 * on the hub before its channel exists, so no answer can come ahead of the registration. The
 * channel holds the hub by reference, so the hub must outlive it.
 */
#include "page_call.h"

#include <algorithm>

namespace sorvane::host {

bool is_valid_call_token(std::string_view token) {
  return !token.empty() && token.size() <= 64 && std::all_of(token.begin(), token.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::optional<PageCall> page_call(const std::optional<std::string>& page, const std::optional<std::string>& call) {
  if (!page || !call || !is_valid_call_token(*page) || !is_valid_call_token(*call)) return std::nullopt;
  return PageCall{*page, *call};
}

StreamAnswer answer_on_stream(EventHub& events, std::string_view event, PageCall to) {
  const std::uint64_t registered = events.open_call(to.page, to.call);
  auto channel = [&events, event = std::string(event), to = std::move(to)](shell::Answer answer) {
    const nlohmann::ordered_json payload = {
        {"call", to.call}, {"resolved", answer.resolved}, {"value", std::move(answer.value)}};
    // The replace handler swaps invalid UTF-8 for a substitute character; the default would throw
    // and leave the call unanswered.
    events.answer_call(to.page, to.call, event,
                       payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  };
  return {std::move(channel), registered};
}

}  // namespace sorvane::host
