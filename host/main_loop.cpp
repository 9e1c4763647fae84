#include "main_loop.h"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <memory>

namespace sorvane::host {
namespace {

gboolean run_job(gpointer data) {
  try {
    (*static_cast<std::function<void()>*>(data))();
  } catch (...) {
    // Jobs answer their own failures; nothing may unwind into GLib.
  }
  return G_SOURCE_REMOVE;
}

void delete_job(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void post_to_main_thread(std::function<void()> job) {
  // Always queued: g_main_context_invoke would run the job right here when
  // the loop does not hold the context (before it runs), on the wrong thread.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_job, new std::function<void()>(std::move(job)), delete_job);
}

// From construction on, so a signal during start-up (before run()) quits as
// soon as the loop runs instead of killing the process.
MainLoop::MainLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {
  auto on_signal = [](gpointer self) -> gboolean {
    static_cast<MainLoop*>(self)->quit(0);
    return G_SOURCE_CONTINUE;
  };
  sigint_source_ = g_unix_signal_add(SIGINT, on_signal, this);
  sigterm_source_ = g_unix_signal_add(SIGTERM, on_signal, this);
}

MainLoop::~MainLoop() {
  g_source_remove(sigint_source_);
  g_source_remove(sigterm_source_);
  g_main_loop_unref(loop_);
}

int MainLoop::run() {
  g_main_loop_run(loop_);
  return exit_code_;
}

void MainLoop::quit(int code) {
  post_to_main_thread([this, code] {
    if (quitting_) return;
    quitting_ = true;
    exit_code_ = code;
    g_main_loop_quit(loop_);
  });
}

}  // namespace sorvane::host
