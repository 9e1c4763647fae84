/*
 * Turns the serve options into a struct, stopping at the first fault with its text in `error`, and
 * can put a port into an argument list so that a later start uses it.
 */
#include "serve_arguments.h"

#include <charconv>

namespace sorvane::host {

ServeArguments parse_serve_arguments(std::span<const std::string> args) {
  ServeArguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--test-controls") {
      parsed.test_controls = true;
      continue;
    }
    if (args[i] != "--port") {
      parsed.error = "unknown argument " + args[i];
      return parsed;
    }
    if (i + 1 == args.size()) {
      parsed.error = "--port needs a number";
      return parsed;
    }
    // Steps over the value, so the loop does not take it for an argument of its own.
    const std::string& text = args[++i];
    int port = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
      parsed.error = "--port needs a number from 0 to 65535, not " + text;
      return parsed;
    }
    parsed.port = port;
  }
  return parsed;
}

// For port 8123, {"serve", "--port", "0"} becomes {"serve", "--port", "8123"}, and {"serve"} gains
// the pair at its end.
std::vector<std::string> with_port(std::vector<std::string> arguments, int port) {
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--port") {
      arguments[i + 1] = std::to_string(port);
      return arguments;
    }
  }
  arguments.push_back("--port");
  arguments.push_back(std::to_string(port));
  return arguments;
}

}  // namespace sorvane::host
