#pragma once
// The application configuration the desktop host runs under. For now the
// identity and the one window; the host grows it with what it serves.
#include <string>

namespace sorvane::shell {

struct WindowConfig {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = "Sorvane - Video Editor";
  int width = 1400;
  int height = 900;
  int min_width = 1200;
  int min_height = 700;
};

struct AppConfig {
  std::string product_name = "Sorvane";
  std::string identifier = "video.sorvane.desktop";
  std::string version;
  WindowConfig window;
};

// Builds the configuration; runs on the configuration-builder thread.
// Throws on an unrecoverable error.
AppConfig build_app_config();

}  // namespace sorvane::shell
