#pragma once
// The setup step: the states every command may be handed, and the data
// sub-folders the commands write into.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "shell/http_client.h"
#include "state/app_state.h"

namespace sorvane::shell {

// The data sub-folders the setup step makes sure of, in this order.
inline constexpr std::string_view kDataSubfolders[] = {"thumbnails", "renders", "filmstrips",
                                                       "music",      "logos",   "imports"};

struct GuardedAppState {
  std::mutex mutex;
  state::AppState value;
};

// What the setup step registers, shared by reference count.
struct ManagedStates {
  std::shared_ptr<GuardedAppState> app_state;
  std::shared_ptr<HttpClient> http_client;
};

// Creates each data sub-folder (with missing parents) under `app_data_dir`
// when nothing exists at its path; anything there, even a plain file, counts
// as present. Every error is ignored.
void ensure_data_subfolders(const std::filesystem::path& app_data_dir);

// Builds AppState and the HTTP client, then the sub-folders of
// `app_data_dir` (skipped when it is unknown). Throws std::runtime_error
// only when the HTTP client cannot be built.
ManagedStates run_setup_step(const std::optional<std::filesystem::path>& app_data_dir);

}  // namespace sorvane::shell
