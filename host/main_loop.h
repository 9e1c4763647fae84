#pragma once
// The event loop that owns the main thread, in the window and in `serve`
// alike: GLib's default main context, which GTK also runs on.
#include <functional>

typedef struct _GMainLoop GMainLoop;

namespace sorvane::host {

// Runs `job` on the main thread; callable from any thread.
void post_to_main_thread(std::function<void()> job);

class MainLoop {
 public:
  MainLoop();
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Runs until quit(); returns the code quit() was given. SIGINT and SIGTERM
  // (from construction on) quit with 0.
  int run();
  // Any thread; the first request decides the code.
  void quit(int code);

 private:
  GMainLoop* loop_;
  unsigned sigint_source_ = 0;
  unsigned sigterm_source_ = 0;
  int exit_code_ = 0;
  bool quitting_ = false;
};

}  // namespace sorvane::host
