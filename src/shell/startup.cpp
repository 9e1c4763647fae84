/*
 * Takes the process from its start to the event loop. Logging is installed first, the
 * configuration is then built on a thread with a fixed stack size, and event_loop finally receives
 * it with a setup callback. Standard exceptions from the first two steps become an exit status;
 * those from the loop or the callback are not caught here.
 */
#include "shell/startup.h"

#include <pthread.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>

#include "platform/folders.h"
#include "render/render_leftovers.h"
#include "video/copy_leftovers.h"

namespace sorvane::shell {
namespace {

constexpr size_t kConfigThreadStack = 8 * 1024 * 1024;

struct ConfigJob {
  const std::function<AppConfig()>* builder;
  AppConfig config;
  std::exception_ptr failure;
};

void* build_config(void* raw) {
  auto* job = static_cast<ConfigJob*>(raw);
  // Named from inside so the name is in place before the builder runs.
  pthread_setname_np(pthread_self(), "config-builder");
  // An exception leaving a thread's start function would end the process, so it is stored in the
  // job and reported by the waiting thread.
  try {
    job->config = (*job->builder)();
  } catch (...) {
    job->failure = std::current_exception();
  }
  return nullptr;
}

std::string what_of(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

AppConfig build_config_on_own_thread(const std::function<AppConfig()>& builder) {
  // The job lives in this stack frame and the new thread writes to it. Joining before the results
  // are read keeps it alive long enough and makes a lock unnecessary.
  ConfigJob job{&builder, {}, nullptr};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attributes, kConfigThreadStack) == 0 &&
                       pthread_create(&thread, &attributes, build_config, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) throw std::runtime_error("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (job.failure) {
    throw ConfigBuildError("The generated configuration failed during creation: " + what_of(job.failure));
  }
  return job.config;
}

int run(const EventLoop& event_loop, ConsoleStream console) {
  AppConfig config;
  try {
    install_logging(console);
    config = build_config_on_own_thread();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return kUnrecoverableExit;
  }
  auto setup = [] {
    // Without a known data folder the states are still built, but both folder creation and the
    // clean-up are skipped.
    const std::optional<std::filesystem::path> data = platform::app_data_dir();
    ManagedStates states = run_setup_step(data);
    // Copies and renders a killed run left half-written never look like
    // finished files: they are removed here, each named in the log.
    if (data) {
      video::remove_abandoned_copies(*data / "imports", true);
      render::remove_abandoned_render_outputs(*data);
    }
    return states;
  };
  return event_loop(config, setup);
}

}  // namespace sorvane::shell
