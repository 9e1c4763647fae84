#pragma once
// The window `main`: a GTK window holding one WebKitGTK view of the app's
// own origin.
#include "platform/glib_ref.h"
#include "main_loop.h"
#include "shell/app_config.h"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>

namespace sorvane::host {

class MainWindow {
 public:
  // `website_data` keeps the page's local storage across runs (none: kept
  // in memory for this run only); `origin` is the only origin the view may
  // navigate to. Closing the window quits `loop` with 0.
  MainWindow(const std::optional<std::filesystem::path>& website_data, std::string origin,
             MainLoop& loop, const shell::WindowConfig& look = {});
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void load(const std::string& url);
  void show();
  void hide();

  GtkWindow* window() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*,
                                   WebKitPolicyDecisionType, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  bool is_own_origin(const char* uri) const;

  std::string origin_;
  MainLoop& loop_;
  platform::GObjectRef<WebKitWebsiteDataManager> data_manager_;
  platform::GObjectRef<WebKitWebContext> context_;
  GtkWindow* window_ = nullptr;  // owned by GTK until destroyed below
  WebKitWebView* web_view_ = nullptr;  // a child of window_
  gulong decide_policy_handler_ = 0;
  gulong delete_handler_ = 0;
};

// Switches off the feature flags that slow a hidden page's timers, so polls
// keep their periods while the window is hidden or minimised.
void disable_timer_throttling(WebKitSettings* settings);

}  // namespace sorvane::host
