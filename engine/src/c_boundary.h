// The C boundary's one rule: no exception crosses it. Each entry point runs
// its body through guarded(), which starts it with no failure reason and
// turns an escaped exception into a reported failure and the entry point's
// failure answer. libav's log goes to the engine's
// line writer from the first call of any entry point on.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "engine_console.h"
#include "freed_memory.h"

namespace sorvane::engine {

template <class Answer, class Body>
Answer guarded(const char* entry_point, Answer on_failure, Body&& body) noexcept {
  try {
    forget_failure();
    route_libav_log();
    return body();
  } catch (const std::exception& error) {
    try {
      report_failure(std::string(entry_point) + ": ", std::string("internal error: ") + error.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      report_failure(std::string(entry_point) + ": ", "internal error");
    } catch (...) {
    }
  }
  return on_failure;
}

// guarded() for an entry point that runs an export: once everything the
// export held is gone, its memory goes back to the system.
template <class Answer, class Body>
Answer guarded_export(const char* entry_point, Answer on_failure, Body&& body) noexcept {
  const Answer answer = guarded(entry_point, on_failure, std::forward<Body>(body));
  return_freed_memory();
  return answer;
}

}  // namespace sorvane::engine
