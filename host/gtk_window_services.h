#pragma once
// The window's services with GTK: full screen of the window `main` and the
// desktop's native file chooser.
#include "window_services.h"

#include <gtk/gtk.h>

namespace sorvane::host {

class GtkWindowServices final : public WindowServices {
 public:
  explicit GtkWindowServices(GtkWindow* window) : window_(window) {}

  bool is_fullscreen() override;
  void set_fullscreen(bool fullscreen) override;
  void open_dialog(const OpenDialogOptions& options, DialogDone done) override;
  bool has_file_dialog() override { return true; }

 private:
  GtkWindow* window_;
};

}  // namespace sorvane::host
