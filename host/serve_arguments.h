#pragma once
#include <span>
#include <string>
#include <vector>

namespace sorvane::host {

// The arguments of `sorvane serve [--port N] [--test-controls]` after
// "serve": the port (0 when none is given: any free port), whether the
// test-only controls are on, or an error text.
struct ServeArguments {
  int port = 0;
  bool test_controls = false;
  std::string error;
};
ServeArguments parse_serve_arguments(std::span<const std::string> args);

// `arguments` with the value of their `--port` set to `port` (added when
// missing); the rest unchanged and in order.
std::vector<std::string> with_port(std::vector<std::string> arguments, int port);

}  // namespace sorvane::host
