#pragma once
#include "app_host.h"

#include <optional>
#include <span>
#include <string>

namespace sorvane::host {

// The port of `serve [--port N]` from the arguments after "serve"; 0 when
// none is given; an error text for anything else.
struct ServeArguments {
  int port = 0;
  std::string error;
};
ServeArguments parse_serve_arguments(std::span<const std::string> args);

// The app server without a window: prints the one URL to open (it carries
// the per-run secret) and runs until quit or SIGINT/SIGTERM.
int run_serve(AppHost& host, DispatchHook dispatch, int port);

}  // namespace sorvane::host
