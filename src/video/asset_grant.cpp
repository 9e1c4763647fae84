/*
 * Hands single files to the window's asset protocol and turns a thrown refusal into a logged
 * warning, so a caller goes on the same way whether or not the grant succeeded.
 */
#include "video/asset_grant.h"

#include <exception>
#include <system_error>

#include "common/log.h"
#include "common/path_text.h"

namespace sorvane::video {
namespace {

void log_refusal(const std::filesystem::path& file, std::string_view label, std::string_view cause) {
  log::logger(log::kVideo)
      ->warn("Failed to allow asset protocol access for {} ({}): {}", common::path_to_text(file),
             label, cause);
}

}  // namespace

void allow_asset_file(shell::AppHandle& app, const std::filesystem::path& file,
                      std::string_view label) {
  try {
    app.allow_asset_file(file);
  } catch (const std::exception& failure) {
    // Exceptions not derived from std::exception are not caught here and reach the caller.
    log_refusal(file, label, failure.what());
  }
}

void allow_resolved_asset_file(shell::AppHandle& app, const std::filesystem::path& path,
                               std::string_view label) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error) {
    log_refusal(path, label, error.message());
    // Without a resolved path nothing is granted, not even the path as given.
    return;
  }
  allow_asset_file(app, resolved, label);
}

}  // namespace sorvane::video
