#include "video/asset_grant.h"

#include <exception>

#include "common/log.h"
#include "common/path_text.h"

namespace sorvane::video {

void allow_asset_file(shell::AppHandle& app, const std::filesystem::path& file,
                      std::string_view label) {
  try {
    app.allow_asset_file(file);
  } catch (const std::exception& failure) {
    log::logger(log::kVideo)
        ->warn("Failed to allow asset protocol access for {} ({}): {}",
               common::path_to_text(file), label, failure.what());
  }
}

}  // namespace sorvane::video
