#pragma once
// A command's error answer that is also written to the log, once, where the
// failure is met.
#include <string>
#include <utility>

#include "common/log.h"
#include "shell/invocation.h"

namespace sorvane::shell {

inline Answer logged_rejection(std::string text) {
  log::logger(log::kShell)->error("{}", text);
  return reject(std::move(text));
}

}  // namespace sorvane::shell
