// The window module's one entry: the window `main` with GTK and WebKitGTK.
#include "gtk_window_services.h"
#include "main_window.h"
#include "window_module.h"

#include <gtk/gtk.h>

namespace sorvane::host {
namespace {

class GtkDesktopWindow final : public DesktopWindow {
 public:
  GtkDesktopWindow(const std::optional<std::filesystem::path>& website_data, std::string origin,
                   MainLoop& loop, const shell::WindowConfig& look)
      : window_(website_data, std::move(origin), loop, look), services_(window_.window()) {}

  WindowServices& services() override { return services_; }
  void load(const std::string& url) override { window_.load(url); }
  void show() override { window_.show(); }

 private:
  // Must stay declared before services_, which is built from window_.window(). Members are
  // destroyed in reverse order, so the services also go before the window they use.
  MainWindow window_;
  GtkWindowServices services_;
};

// gtk_init_check returns false when no display can be opened, where gtk_init would end the
// process.
bool start_toolkit() { return gtk_init_check(nullptr, nullptr); }

std::unique_ptr<DesktopWindow> open(const std::optional<std::filesystem::path>& website_data,
                                    std::string origin, MainLoop& loop,
                                    const shell::WindowConfig& look) {
  return std::make_unique<GtkDesktopWindow>(website_data, std::move(origin), loop, look);
}

}  // namespace
}  // namespace sorvane::host

// C linkage keeps the name unmangled, so dlsym finds it under kWindowModuleEntry, and default
// visibility exports it even from a build that hides symbols.
extern "C" __attribute__((visibility("default"))) const sorvane::host::WindowModule*
sorvane_window_module() {
  // Filled by position, so the order must follow the fields of WindowModule.
  static const sorvane::host::WindowModule module{&sorvane::host::start_toolkit,
                                                  &sorvane::host::open};
  return &module;
}
