/*
 * Builds the shared states first and the data folders last, so a failing HTTP client throws before
 * any folder is created.
 */
#include "shell/setup_step.h"

#include <system_error>

namespace sorvane::shell {

void ensure_data_subfolders(const std::filesystem::path& app_data_dir) {
  for (std::string_view name : kDataSubfolders) {
    const std::filesystem::path folder = app_data_dir / name;
    std::error_code error;
    // Errors go into `error` instead of being thrown, so one failing folder does not stop the
    // rest.
    if (std::filesystem::exists(folder, error)) continue;
    std::filesystem::create_directories(folder, error);
  }
}

ManagedStates run_setup_step(const std::optional<std::filesystem::path>& app_data_dir) {
  ManagedStates states;
  states.app_state = std::make_shared<GuardedAppState>();
  states.app_state->value = state::make_app_state();
  states.http_client = std::make_shared<HttpClient>();
  if (app_data_dir) ensure_data_subfolders(*app_data_dir);
  return states;
}

}  // namespace sorvane::shell
