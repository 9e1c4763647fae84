/*
 * Formats the refusal and failure texts from the names and reasons passed in, inserting the pieces
 * unchanged, without escaping or shortening them.
 */
#include "shell/command_texts.h"

#include <fmt/format.h>

namespace sorvane::shell {

std::string command_not_found_text(std::string_view command) {
  return fmt::format("Command {} not found", command);
}

std::string command_not_built_text(std::string_view command) {
  return fmt::format("Command {} is not built yet", command);
}

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

// Takes the command first, while invalid_args_text takes the key first; both are string views, so
// a swapped pair still compiles. The result fits there as the reason.
std::string missing_key_reason(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

std::string command_failed_text(std::string_view command, std::string_view cause) {
  return fmt::format("Command {} failed: {}", command, cause);
}

std::string command_abandoned_text(std::string_view command) {
  return fmt::format("Command {} was not run: the application is shutting down", command);
}

}  // namespace sorvane::shell
