/*
 * Hands over from this process to an installed copy. The given path is resolved and compared with
 * the permitted locations, the program inside it is started, and a detached thread then asks this
 * instance to exit. The exit is scheduled only once the launcher has returned without throwing, so
 * a refused path or a failed start leaves this instance running. Such refusals go through
 * logged_rejection, which both logs the text and returns it as the answer.
 */
#include "shell/relaunch.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "common/log.h"
#include "common/path_text.h"
#include "shell/logged_rejection.h"

extern char** environ;

namespace sorvane::shell {
namespace {

namespace fs = std::filesystem;

// Ties the attributes to a scope, so they are destroyed when spawn_detached throws as well as when
// it returns. Copying is deleted because two destructors would otherwise destroy the same
// attributes.
class SpawnAttributes {
 public:
  SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

}  // namespace

pid_t spawn_detached(const fs::path& executable) {
  // posix_spawn would take a relative path from the working directory, so it is refused before
  // anything starts.
  if (!executable.is_absolute()) {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            "not an absolute path: " + common::path_to_text(executable));
  }
  // A session of its own, so that the terminal or desktop session signalling
  // this instance does not take the new one along; no signal stays blocked.
  SpawnAttributes attributes;
  sigset_t no_signals;
  sigemptyset(&no_signals);
  ::posix_spawnattr_setsigmask(attributes.get(), &no_signals);
  ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);

  // argv needs writable characters and a closing null pointer, hence the string copy, which must
  // live until posix_spawn returns. The path is the only argument passed.
  std::string program = executable.string();
  char* argv[] = {program.data(), nullptr};
  pid_t child = 0;
  // posix_spawn returns the error number itself, so errno is not consulted.
  const int error = ::posix_spawn(&child, program.c_str(), nullptr, attributes.get(), argv, environ);
  if (error != 0) {
    throw std::system_error(error, std::generic_category(), "start " + common::path_to_text(executable));
  }
  return child;
}

void start_delayed_app_exit(AppHandle& app, std::chrono::milliseconds delay) {
  try {
    // The detached thread keeps a reference to `app` after this function has returned, so `app`
    // must outlive the delay.
    std::thread([&app, delay] {
      ::pthread_setname_np(::pthread_self(), "delayed_app_exi");  // 15 characters at most
      std::this_thread::sleep_for(delay);
      app.exit(0);
    }).detach();
  } catch (const std::system_error&) {
    throw std::runtime_error("failed to spawn thread");
  }
}

Answer relaunch_installed_app(AppHandle& app, const std::string& app_path, const InstallationLayout& layout,
                              const AppLauncher& launch, std::chrono::milliseconds exit_delay) {
  std::error_code error;
  const fs::path resolved = fs::canonical(app_path, error);
  if (error) {
    // Only an install location is told missing: any other path is refused
    // alike whether it exists or not.
    const bool install_location = std::any_of(
        layout.applications_folders.begin(), layout.applications_folders.end(),
        [&](const fs::path& folder) { return (folder / kBundleName).lexically_normal() == fs::path(app_path).lexically_normal(); });
    if (!install_location) return logged_rejection("Refusing to open an unexpected app path");
    return logged_rejection("Could not resolve installed Sorvane app path: " + error.message());
  }

  // Both sides of the comparison are canonical paths. If an applications folder's bundle is a link
  // to /data/sv, then the link and /data/sv itself both resolve to /data/sv and are accepted.
  const bool accepted = std::any_of(
      layout.applications_folders.begin(), layout.applications_folders.end(), [&](const fs::path& folder) {
        std::error_code unresolvable;  // a location that does not exist is skipped
        const fs::path location = fs::canonical(folder / kBundleName, unresolvable);
        return !unresolvable && location == resolved;
      });
  if (!accepted) return logged_rejection("Refusing to open an unexpected app path");

  const fs::path executable = resolved / kBundleExecutable;
  try {
    launch(executable);
  } catch (const std::exception& failure) {
    return logged_rejection(std::string("Could not open installed Sorvane app: ") + failure.what());
  }
  log::logger(log::kShell)->info("Started {}; this instance exits now", common::path_to_text(executable));
  // Sleeping happens on the other thread, so this call does not hold up the answer for the length
  // of the delay.
  start_delayed_app_exit(app, exit_delay);
  return resolve(nullptr);
}

Answer open_installed_app_and_exit(AppHandle& app, const std::string& app_path) {
  return relaunch_installed_app(
      app, app_path, this_process_installation_layout(), [](const fs::path& executable) { spawn_detached(executable); },
      kRelaunchExitDelay);
}

}  // namespace sorvane::shell
