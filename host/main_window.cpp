/*
 * Builds a GTK window around one WebKitGTK view and keeps that view on a single origin. The
 * constructor sets up storage, then the web context, then the view and its settings, then the
 * window, and connects two signal handlers last. From then on GLib drives the object: policy
 * requests are judged against the stored origin, and a close request is passed to the main loop,
 * which must outlive this object. The destructor undoes the signal connections before it destroys
 * the widgets.
 */
#include "main_window.h"

#include "common/log.h"

#include <array>
#include <string_view>

namespace sorvane::host {

void disable_timer_throttling(WebKitSettings* settings) {
  static constexpr std::array<std::string_view, 2> kThrottlingFeatures{
      "HiddenPageDOMTimerThrottling", "DOMTimersThrottling"};
  WebKitFeatureList* features = webkit_settings_get_all_features();
  // Counts the wanted features that were found, so a WebKit build that lacks one leads to the
  // warning below rather than a failed start.
  std::size_t switched_off = 0;
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const std::string_view id = webkit_feature_get_identifier(feature);
    for (std::string_view wanted : kThrottlingFeatures) {
      if (id == wanted) {
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
        ++switched_off;
      }
    }
  }
  // The features are borrowed from this list, so the list is released after the last one has been
  // used.
  webkit_feature_list_unref(features);
  if (switched_off != kThrottlingFeatures.size()) {
    log::logger(log::kShell)->warn(
        "Timer throttling could not be switched off ({} of {} features found); a hidden window "
        "may slow the page's polls",
        switched_off, kThrottlingFeatures.size());
  }
}

MainWindow::MainWindow(const std::optional<std::filesystem::path>& website_data,
                       std::string origin, MainLoop& loop, const shell::WindowConfig& look)
    : origin_(std::move(origin)), loop_(loop) {
  if (website_data) {
    const std::string data_dir = (*website_data / "data").string();
    const std::string cache_dir = (*website_data / "cache").string();
    data_manager_.reset(webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  } else {
    // Ephemeral storage writes nothing to disk, so no directories are given.
    data_manager_.reset(webkit_website_data_manager_new_ephemeral());
  }
  // The context takes its storage when it is created, and the view takes its context the same way,
  // which fixes the order of these steps.
  context_.reset(webkit_web_context_new_with_website_data_manager(data_manager_.get()));

  web_view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_.get()));
  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  disable_timer_throttling(settings);
  webkit_settings_set_enable_media(settings, TRUE);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, look.title.c_str());
  gtk_window_set_default_size(window_, look.width, look.height);
  GdkGeometry minimum{};
  minimum.min_width = look.min_width;
  minimum.min_height = look.min_height;
  // GTK reads just the fields named by the flag, so the zeroed rest of the geometry sets no other
  // limits.
  gtk_window_set_geometry_hints(window_, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));

  decide_policy_handler_ =
      g_signal_connect(web_view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  delete_handler_ = g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
}

MainWindow::~MainWindow() {
  // The handlers point at this object: cut them before the widgets go.
  g_signal_handler_disconnect(web_view_, decide_policy_handler_);
  g_signal_handler_disconnect(window_, delete_handler_);
  gtk_widget_destroy(GTK_WIDGET(window_));
}

// The load passes through on_decide_policy like any navigation, so a url outside the origin is
// refused there.
void MainWindow::load(const std::string& url) { webkit_web_view_load_uri(web_view_, url.c_str()); }

void MainWindow::show() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  // Presenting also raises a window that is already visible, so show() can be called again to
  // bring it forward.
  gtk_window_present(window_);
}

void MainWindow::hide() { gtk_widget_hide(GTK_WIDGET(window_)); }

bool MainWindow::is_own_origin(const char* uri) const {
  const std::string_view text = uri ? uri : "";
  return text == origin_ ||
         (text.size() > origin_.size() && text.substr(0, origin_.size()) == origin_ &&
          text[origin_.size()] == '/');
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses: WebKit's default
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto* window = static_cast<MainWindow*>(self);
  // A request for a new window is refused even for the own origin, since the application has just
  // this one view.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && window->is_own_origin(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    log::logger(log::kShell)->warn("Navigation away from the application refused: {}",
                                   uri ? uri : "");
    webkit_policy_decision_ignore(decision);
  }
  // TRUE tells WebKit that the decision has been made here, so its default handler does not run.
  return TRUE;
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  // quit() queues its work on the main loop, so this handler returns to GTK before the loop stops.
  static_cast<MainWindow*>(self)->loop_.quit(0);
  return TRUE;  // the window goes with the MainWindow, after the loop ends
}

}  // namespace sorvane::host
