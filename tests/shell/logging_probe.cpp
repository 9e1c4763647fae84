// Installs the application's logging and logs one line per level under two
// targets, plus GLib messages; the logging tests run it with an environment
// of their choosing. Argument "stderr" sends the console copy there.
#include <glib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "common/log.h"
#include "shell/logging.h"

int main(int argc, char** argv) {
  using sorvane::shell::ConsoleStream;
  const bool to_stderr = argc > 1 && std::strcmp(argv[1], "stderr") == 0;
  const auto installed =
      sorvane::shell::install_logging(to_stderr ? ConsoleStream::standard_error : ConsoleStream::standard_output);
  for (auto target : {sorvane::log::kShell, sorvane::log::kApi}) {
    auto logger = sorvane::log::logger(target);
    logger->trace("probe trace");
    logger->debug("probe debug");
    logger->info("probe info");
    logger->warn("probe warn");
    logger->error("probe error");
  }
  g_log("ProbeDomain", G_LOG_LEVEL_WARNING, "glib says %d", 42);
  g_log("ProbeDomain", G_LOG_LEVEL_DEBUG, "glib debug");
  try {
    sorvane::shell::install_logging();
  } catch (const std::runtime_error& error) {
    sorvane::log::logger(sorvane::log::kShell)->info("second install: {}", error.what());
  }
  std::fprintf(stderr, "file_open=%d\n", installed.file_open ? 1 : 0);
  return 0;
}
