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
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_job,
                             new std::function<void()>(std::move(job)), delete_job);
}

MainLoop::MainLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}

MainLoop::~MainLoop() { g_main_loop_unref(loop_); }

int MainLoop::run() {
  auto on_signal = [](gpointer self) -> gboolean {
    static_cast<MainLoop*>(self)->quit(0);
    return G_SOURCE_CONTINUE;
  };
  const guint sigint = g_unix_signal_add(SIGINT, on_signal, this);
  const guint sigterm = g_unix_signal_add(SIGTERM, on_signal, this);
  g_main_loop_run(loop_);
  g_source_remove(sigint);
  g_source_remove(sigterm);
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
