#pragma once
// A dispatcher with a handful of commands that exercise the host:
//   echo {...}            resolves with its arguments
//   fail {message}        rejects with `message`
//   emit {event, payload} sends the event to the pages, resolves null
//   grant {path}          grants the file to the asset scope
//   later {value}         resolves with `value` from another thread
//   gather {count}        answers only once `count` of them wait at once
//   hold {key}            answers when `release` names its key
//   release {key, value}  answers the held calls of `key` with `value`,
//                         and itself with how many it released
//   drop                  takes the request and never answers
#include "host/command_bridge.h"
#include "shell/app_handle.h"

namespace sorvane::host::testing {

DispatchHook test_dispatcher(shell::AppHandle& app);

}  // namespace sorvane::host::testing
