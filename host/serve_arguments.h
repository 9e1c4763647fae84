#pragma once
#include <span>
#include <string>

namespace sorvane::host {

// The arguments of `sorvane serve [--port N]` after "serve": the port (0
// when none is given: any free port), or an error text.
struct ServeArguments {
  int port = 0;
  std::string error;
};
ServeArguments parse_serve_arguments(std::span<const std::string> args);

}  // namespace sorvane::host
