/*
 * Reads the options of the windowless mode and runs it. The URL is printed once the server has
 * started, then the event loop blocks until it yields the exit code, and the server is stopped
 * before that code is returned. A failed start is logged and gives status 1 without entering the
 * loop.
 */
#include "run_serve.h"

#include "common/log.h"

#include <charconv>
#include <cstdio>

namespace sorvane::host {

ServeArguments parse_serve_arguments(std::span<const std::string> args) {
  ServeArguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--port") {
      parsed.error = "unknown argument " + args[i];
      return parsed;
    }
    if (i + 1 == args.size()) {
      parsed.error = "--port needs a number";
      return parsed;
    }
    const std::string& text = args[++i];
    int port = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars stops at the first character that does not fit, so "80x" is caught only by
    // comparing `end`.
    if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
      parsed.error = "--port needs a number from 0 to 65535, not " + text;
      return parsed;
    }
    parsed.port = port;
  }
  return parsed;
}

int run_serve(AppHost& host, DispatchHook dispatch, int port) {
  try {
    AppServer& server = host.start_server(std::move(dispatch), port);
    // The URL goes to standard output only, never to the log: it holds the
    // secret that opens the app.
    std::printf("%s\n", server.access().entry_url().c_str());
    // Output to a pipe is buffered, so without the flush a program waiting for the URL would not
    // get it while the loop runs.
    std::fflush(stdout);
  } catch (const std::exception& e) {
    log::logger(log::kShell)->error("{}", e.what());
    return 1;
  }
  const int code = host.main_loop().run();
  host.stop_server();
  return code;
}

}  // namespace sorvane::host
