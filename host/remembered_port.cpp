/*
 * Keeps one port number as text in a file. A missing file, text that is no number and a number out
 * of range all read as no port; a new number is written in full beside the file before it takes
 * the file's place.
 */
#include "remembered_port.h"

#include "common/log.h"

#include <fstream>
#include <string>
#include <system_error>

namespace sorvane::host {
namespace fs = std::filesystem;

std::optional<int> read_remembered_port(const fs::path& file) {
  std::ifstream in(file);
  int port = 0;
  if (!(in >> port) || port < 1024 || port > 65535) return std::nullopt;
  return port;
}

void remember_port(const fs::path& file, int port) {
  std::error_code ec;
  // An error here is passed over: without the folder the temporary file cannot open, and the flush
  // below reports that.
  fs::create_directories(file.parent_path(), ec);
  const fs::path temporary = file.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << port << '\n';
    if (!out.flush()) {
      log::logger(log::kShell)->warn("Failed to remember the window's port in {}", file.string());
      return;
    }
  }
  fs::rename(temporary, file, ec);
  if (ec) {
    log::logger(log::kShell)->warn("Failed to remember the window's port in {}: {}", file.string(),
                                   ec.message());
  }
}

}  // namespace sorvane::host
