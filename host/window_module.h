#pragma once
// The window `main` is built as a module of its own (kWindowModuleFile, in
// the `lib` folder beside the program's `bin`) that the program loads only
// when it opens the window: the command line and `serve` then start without
// loading GTK and WebKitGTK, which cost more than the rest of the program
// together. The module takes the program's own symbols (logging, the main
// loop) from the program, which exports them.
#include "main_loop.h"
#include "shell/app_config.h"
#include "window_services.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace sorvane::host {

inline constexpr const char* kWindowModuleFile = "libsorvane_window.so";
inline constexpr const char* kWindowModuleEntry = "sorvane_window_module";

// The open window: the page's view of the app's origin and its services.
class DesktopWindow {
 public:
  virtual ~DesktopWindow() = default;
  virtual WindowServices& services() = 0;
  virtual void load(const std::string& url) = 0;
  virtual void show() = 0;
};

// What the module offers; both on the main thread only.
struct WindowModule {
  // false: there is no display to open the window on.
  bool (*start_toolkit)();
  // As MainWindow's constructor.
  std::unique_ptr<DesktopWindow> (*open)(const std::optional<std::filesystem::path>& website_data,
                                         std::string origin, MainLoop& loop,
                                         const shell::WindowConfig& look);
};

// The module beside this program, loaded once; throws std::runtime_error
// with the loader's reason when it cannot be loaded.
const WindowModule& window_module();

}  // namespace sorvane::host
