/*
 * Builds and removes the surroundings of a window test, and assembles the host, server, dispatcher
 * and window it drives. Set-up redirects the process's environment to folders under one base,
 * starts the service there, then publishes its address for the core. A window is therefore to be
 * created after set-up, when that address exists.
 */
#include "service_window.h"

#include "page_script.h"
#include "shell/command_table.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>

namespace sorvane::host::testing {
namespace fs = std::filesystem;

void ServiceWindowTest::SetUp() {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display; run under xvfb-run";
  base_ = fs::temp_directory_path() / (name_ + "_" + std::to_string(::getpid()));
  fs::create_directories(base_ / "data");
  ::setenv("XDG_DATA_HOME", (base_ / "data").c_str(), 1);
  // The service keeps its data in the home's .cache, as with `make run`:
  // its music tracks name files there, and the core reads files only inside
  // its allowed folders, of which the home is one.
  const char* home = std::getenv("HOME");
  // Copied at once, because setenv may invalidate the pointer from getenv; nullopt keeps "was
  // unset" apart from "was empty".
  home_before_ = home ? std::optional<std::string>(home) : std::nullopt;
  const char* tmpdir = std::getenv("TMPDIR");
  const std::optional<std::string> tmpdir_before = tmpdir ? std::optional<std::string>(tmpdir) : std::nullopt;
  fs::create_directories(base_ / "home" / ".cache");
  ::setenv("HOME", (base_ / "home").c_str(), 1);
  ::setenv("TMPDIR", (base_ / "home" / ".cache").c_str(), 1);
  service_.start();
  // The changed TMPDIR covers just the service's start, while HOME stays redirected until
  // TearDown.
  if (tmpdir_before) ::setenv("TMPDIR", tmpdir_before->c_str(), 1); else ::unsetenv("TMPDIR");
  ::setenv("SORVANE_API_URL", service_.base_url().c_str(), 1);
}

void ServiceWindowTest::TearDown() {
  ::unsetenv("SORVANE_HARNESS_TOKEN");
  // Stopped before its folders are removed below.
  service_.stop();
  if (home_before_) ::setenv("HOME", home_before_->c_str(), 1); else ::unsetenv("HOME");
  fs::remove_all(base_);
}

CoreWindow::CoreWindow(const fs::path& base, bool test_controls)
    : host_({base}, UpdaterSettings{}),
      server_(host_.start_server(0)),
      states_(shell::run_setup_step(base / "data" / "app")),
      dispatcher_(std::make_shared<shell::Dispatcher>(shell::command_table(), host_.app_handle(), states_.http_client)),
      window_(base / "webview", server_.access().origin(), host_.main_loop()) {
  if (test_controls) host_.enable_test_controls();
  // The hook holds its own share of the dispatcher. It is installed before the page loads, so the
  // page's first command finds it.
  host_.set_dispatcher([dispatcher = dispatcher_](std::string_view name, nlohmann::ordered_json args,
                                                  shell::AnswerChannel answer) {
    return dispatcher->dispatch(name, std::move(args), std::move(answer));
  });
  window_.show();
  loaded_ = navigate(window_.web_view(), [this] { window_.load(server_.access().entry_url()); });
}

}  // namespace sorvane::host::testing
