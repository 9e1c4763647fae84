// `sorvane serve` with the test dispatcher, for the browser test: the same
// start-up and server, plus commands that emit events and grant files.
#include "host/host_event_loops.h"
#include "shell/startup.h"
#include "test_dispatcher.h"

int main() {
  return sorvane::shell::run(
      sorvane::host::serve_event_loop(
          0, [](sorvane::shell::AppHandle& app, sorvane::shell::ManagedStates) {
            return sorvane::host::testing::test_dispatcher(app);
          }),
      sorvane::shell::ConsoleStream::standard_error);
}
