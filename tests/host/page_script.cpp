#include "page_script.h"

#include <fstream>
#include <sstream>

namespace sorvane::host::testing {

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool navigate(WebKitWebView* view, const std::function<void()>& start, std::chrono::seconds limit) {
  bool loaded = false;
  const gulong handler = g_signal_connect(view, "load-changed",
                                          G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                                            if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                                          }),
                                          &loaded);
  start();
  const bool done = spin_until([&] { return loaded; }, limit);
  g_signal_handler_disconnect(view, handler);
  return done;
}

bool spin_until(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(2000);
  }
  return true;
}

PageOutcome run_page_function(WebKitWebView* view, const std::string& body, std::chrono::seconds limit) {
  // Owned here until the call reports, even when the wait times out first.
  auto* outcome = new PageOutcome;
  struct Call {
    PageOutcome* outcome;
    bool abandoned = false;
  };
  auto* call = new Call{outcome};
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<Call*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
          gchar* json = jsc_value_to_json(value, 0);
          c->outcome->value = json ? json : "null";
          g_free(json);
          g_object_unref(value);
        } else {
          c->outcome->error = error ? error->message : "unknown error";
          g_clear_error(&error);
        }
        c->outcome->finished = true;
        if (c->abandoned) {
          delete c->outcome;
          delete c;
        }
      },
      call);
  const bool finished = spin_until([&] { return outcome->finished; }, limit);
  PageOutcome copy = *outcome;
  if (finished) {
    delete outcome;
    delete call;
  } else {
    call->abandoned = true;
  }
  return copy;
}

}  // namespace sorvane::host::testing
