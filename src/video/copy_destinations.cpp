#include "video/copy_destinations.h"

#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "common/path_text.h"
#include "platform/folders.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> imports_folder() {
  const auto data = platform::app_data_dir();
  if (!data) return std::nullopt;
  return *data / kImportsFolder;
}

}  // namespace

std::vector<fs::path> copy_destination_roots(const std::vector<fs::path>& picked) {
  std::vector<fs::path> roots;
  if (const auto imports = imports_folder()) {
    // Made now, so that it is compared in its resolved form.
    std::error_code ignored;  // a folder that cannot be made admits nothing below
    fs::create_directories(*imports, ignored);
    roots.push_back(*imports);
  }
  for (const fs::path& volumes : platform::removable_media_roots()) roots.push_back(volumes);
  for (const fs::path& path : picked) {
    // A picked file is no folder to copy into.
    std::error_code error;
    if (fs::is_directory(path, error)) roots.push_back(path);
  }
  return roots;
}

std::string copy_destination_refusal(std::string_view path) {
  const auto imports = imports_folder();
  std::string volumes;
  for (const fs::path& root : platform::removable_media_roots()) {
    volumes += (volumes.empty() ? "" : ", ") + common::path_to_text(root);
  }
  return fmt::format(
      "Refusing to copy into {}: Sorvane copies cards only into {}, onto a removable drive ({}) or into a "
      "folder picked in a dialog",
      common::utf8_lossy(path), imports ? common::path_to_text(*imports) : std::string("its data folder"), volumes);
}

}  // namespace sorvane::video
