#pragma once
// What every page walk in the window `main` stands on: private per-user
// folders, an in-process development service the core is pointed at, and
// the real core behind a window on the page's entry.
#include "dev_service/dev_service.h"
#include "host/app_host.h"
#include "host/main_window.h"
#include "shell/dispatcher.h"
#include "shell/setup_step.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace sorvane::host::testing {

// Folders under the temporary folder named after the test, and the service,
// started before and stopped after each test. The core reads the service
// address once, at its first request, which comes after SetUp.
class ServiceWindowTest : public ::testing::Test {
 protected:
  explicit ServiceWindowTest(std::string name) : name_(std::move(name)) {}
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path base_;
  devservice::DevService service_;

 private:
  std::string name_;
  std::optional<std::string> home_before_;
};

// The core's host with the real command table and a shown window that has
// loaded the page's entry (check `loaded`). Files under `base` are the
// page's to read.
class CoreWindow {
 public:
  explicit CoreWindow(const std::filesystem::path& base, bool test_controls = false);

  WebKitWebView* view() { return window_.web_view(); }
  bool loaded() const { return loaded_; }

 private:
  AppHost host_;
  AppServer& server_;
  shell::ManagedStates states_;
  std::shared_ptr<shell::Dispatcher> dispatcher_;
  MainWindow window_;
  bool loaded_ = false;
};

}  // namespace sorvane::host::testing
