#pragma once
// The texts with which the dispatcher refuses or fails a request. The page
// shows them and compares some of them, so they are part of the command
// surface.
#include <string>
#include <string_view>

namespace sorvane::shell {

// "Command {} not found": the host's answer when dispatch reports a name as
// not handled.
std::string command_not_found_text(std::string_view command);

// "Command {} is not built yet": the answer of a command in the table whose
// handler does not exist yet.
std::string command_not_built_text(std::string_view command);

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason);

// The reason of a missing key: "command {command} missing required key {key}".
std::string missing_key_reason(std::string_view command, std::string_view key);

// A handler that threw instead of answering: "Command {} failed: {}".
std::string command_failed_text(std::string_view command, std::string_view cause);

// A queued task that the shutting-down runtime will never run.
std::string command_abandoned_text(std::string_view command);

}  // namespace sorvane::shell
