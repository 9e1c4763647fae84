#pragma once
// Start-up of the desktop application, up to its event loop.
#include <functional>

#include "shell/app_config.h"
#include "shell/logging.h"
#include "shell/setup_step.h"

namespace sorvane::shell {

// Exit status of an unrecoverable error before the event loop runs.
inline constexpr int kUnrecoverableExit = 101;

// Builds the configuration on the configuration-builder thread (8 MiB
// stack) and waits for it. Throws std::runtime_error "unable to create
// thread with 8MiB stack" when the thread cannot be started, and
// ConfigBuildError when building fails.
struct ConfigBuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
AppConfig build_config_on_own_thread(const std::function<AppConfig()>& builder = build_app_config);

// The event loop of the window: runs under `config`, calls `setup` once the
// window exists and returns the process's exit code when it ends.
using EventLoop = std::function<int(const AppConfig& config, const std::function<ManagedStates()>& setup)>;

// Installs logging, builds the configuration, then hands over to
// `event_loop`. Returns its exit code, or kUnrecoverableExit after writing
// the cause to standard error when start-up fails before the loop runs.
int run(const EventLoop& event_loop, ConsoleStream console = ConsoleStream::standard_output);

}  // namespace sorvane::shell
