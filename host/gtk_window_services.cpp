/*
 * Switches one window in and out of full screen and lets the operator pick files or a folder
 * through GTK's native chooser. Opening a dialog only shows it and returns. A heap record carries
 * the callback until the chooser's response signal, whose handler turns the choice into JSON,
 * releases chooser and record, and then calls back.
 */
#include "gtk_window_services.h"

#include "common/path_text.h"

#include <memory>
#include <stdexcept>

namespace sorvane::host {
namespace {

// Holds the chooser's only owned reference and a copy of `multiple`, since the caller's options
// may be gone when the response arrives.
struct PendingDialog {
  GtkFileChooserNative* chooser;
  bool multiple;
  DialogDone done;
};

// The shape follows `multiple`, not the number picked: one file gives ["/a/b.mp4"] with it and
// "/a/b.mp4" without. Null means no path was found.
nlohmann::ordered_json chosen_paths(GtkFileChooser* chooser, bool multiple) {
  GSList* files = gtk_file_chooser_get_files(chooser);
  nlohmann::ordered_json paths = nlohmann::ordered_json::array();
  for (GSList* item = files; item; item = item->next) {
    // Null for a file without a local path, which is left out.
    if (gchar* path = g_file_get_path(G_FILE(item->data))) {
      paths.push_back(common::path_to_text(path));
      g_free(path);
    }
  }
  g_slist_free_full(files, g_object_unref);
  if (multiple) return paths.empty() ? nlohmann::ordered_json(nullptr) : paths;
  return paths.empty() ? nlohmann::ordered_json(nullptr) : paths.front();
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes back the record open_dialog handed to the signal, so it is freed on return.
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  // Stays null without an error when the operator cancels.
  nlohmann::ordered_json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) answer = chosen_paths(GTK_FILE_CHOOSER(dialog), pending->multiple);
  g_object_unref(pending->chooser);
  pending->done({std::move(answer), std::nullopt});
}

}  // namespace

bool GtkWindowServices::is_fullscreen() {
  // There is no GdkWindow before the widget is realized; that counts as not full screen.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  return surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

void GtkWindowServices::set_fullscreen(bool fullscreen) {
  if (fullscreen) gtk_window_fullscreen(window_);
  else gtk_window_unfullscreen(window_);
}

void GtkWindowServices::open_dialog(const OpenDialogOptions& options, DialogDone done) {
  const GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = options.title.value_or(options.directory ? "Choose a folder" : "Choose files");
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title.c_str(), window_, action, nullptr, nullptr);
  GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(as_chooser, options.multiple);
  gtk_file_chooser_set_local_only(as_chooser, TRUE);
  if (!options.directory) {
    for (const DialogFilter& wanted : options.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, wanted.name.c_str());
      for (const std::string& extension : wanted.extensions) {
        // Case-insensitive, as camera cards write MP4 and mp4 alike.
        std::string pattern = "*.";
        // "mp4" becomes "*.[mM][pP]4".
        for (const char c : extension) {
          if (g_ascii_isalpha(c)) {
            pattern += '[';
            pattern += g_ascii_tolower(c);
            pattern += g_ascii_toupper(c);
            pattern += ']';
          } else {
            pattern += c;
          }
        }
        // The built pattern would be "*.*" here, which misses names without a dot.
        gtk_file_filter_add_pattern(filter, extension == "*" ? "*" : pattern.c_str());
      }
      gtk_file_chooser_add_filter(as_chooser, filter);  // takes the floating reference
    }
  }
  auto* pending = new PendingDialog{chooser, options.multiple, std::move(done)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace sorvane::host
