#pragma once
// One call of one page: where its answer goes. The page names itself (a
// random id per page load) and numbers its calls; the answer is published
// on the event stream for that page alone, with the call id as its receipt,
// so a stream that resumes gets it even when it arrived while the stream was
// down, and a page that reloaded never sees the old page's answers.
#include "event_hub.h"
#include "shell/invocation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::host {

struct PageCall {
  std::string page;
  std::string call;
};

// Ids are 1 to 64 characters of [A-Za-z0-9_-]; anything else is refused.
bool is_valid_call_token(std::string_view token);
std::optional<PageCall> page_call(const std::optional<std::string>& page, const std::optional<std::string>& call);

// A call registered as running: where its answer goes, and its registration
// number (the page compares it with the rosters its streams open with).
struct StreamAnswer {
  shell::AnswerChannel channel;
  std::uint64_t registered = 0;
};

// Registers the call as running; its channel publishes the answer as
// {call, resolved, value} under `event` for the page (the value keeps its
// key order). Answer it exactly once.
StreamAnswer answer_on_stream(EventHub& events, std::string_view event, PageCall to);

}  // namespace sorvane::host
