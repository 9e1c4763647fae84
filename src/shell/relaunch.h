#pragma once
// `open_installed_app_and_exit`: starts the installed copy and lets this
// instance end shortly after, so the user continues in the installed one.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/app_handle.h"
#include "shell/installation_layout.h"
#include "shell/invocation.h"

namespace sorvane::shell {

// How long this instance keeps running after the installed one is started.
inline constexpr std::chrono::milliseconds kRelaunchExitDelay{500};

// Starts `executable` (an absolute path, never looked up through PATH) in a
// session of its own, with this process's environment and standard
// streams, and does not wait for it. Throws std::system_error when it
// cannot be started.
pid_t spawn_detached(const std::filesystem::path& executable);

// Starts the installed program; throws with the cause when it cannot.
using AppLauncher = std::function<void(const std::filesystem::path& executable)>;

// Starts the thread `delayed_app_exit`, which sleeps `delay` and then asks
// `app` to exit with code 0. Throws std::runtime_error "failed to spawn
// thread" when the thread cannot be started.
void start_delayed_app_exit(AppHandle& app, std::chrono::milliseconds delay);

// Resolves `app_path` (links, "." and ".." resolved; it must exist) and
// accepts it only when it is the resolved `Sorvane.app` of one of
// `layout.applications_folders`; then starts its kBundleExecutable with
// `launch` and schedules this instance's exit. Resolves with null, or
// rejects with "Could not resolve installed Sorvane app path: {}",
// "Refusing to open an unexpected app path" or "Could not open installed
// Sorvane app: {}".
Answer relaunch_installed_app(AppHandle& app, const std::string& app_path, const InstallationLayout& layout,
                              const AppLauncher& launch, std::chrono::milliseconds exit_delay);

// The command: relaunch_installed_app for this process, with spawn_detached
// and kRelaunchExitDelay.
Answer open_installed_app_and_exit(AppHandle& app, const std::string& app_path);

}  // namespace sorvane::shell
