#pragma once
// The platform operations the page may call besides commands, by name
// ("window.is_fullscreen", ...): exactly the ones the interface uses. Any
// other name, whether another platform operation or none, is refused as
// not permitted.
#include "command_bridge.h"
#include "shell/thread_pool.h"
#include "credential_store.h"
#include "updater.h"
#include "url_opener.h"
#include "window_services.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::host {

// The event that carries download progress of an update:
// {id, event: "Started"|"Progress"|"Finished", data: {contentLength}|{chunkLength}|null}.
inline constexpr std::string_view kUpdateProgressEvent = "updater-download-progress";

struct PlatformDependencies {
  // Window operations run on the main thread, reached through this.
  MainThreadPost post_to_main;
  std::function<WindowServices&()> window;
  CredentialStore& credentials;
  Updater& updater;
  OpenUrl open_url;
  // Asks the app to end cleanly and start again.
  std::function<void()> restart;
  std::function<void(std::string_view event, const nlohmann::json& payload)> emit;
  std::function<std::optional<std::filesystem::path>()> app_data_dir;
  std::string version;
  // Told every path the operator picked in the file dialog.
  std::function<void(const nlohmann::ordered_json& paths)> picked = {};
};

class PlatformServices {
 public:
  explicit PlatformServices(PlatformDependencies dependencies);
  ~PlatformServices();

  // The refusal text when the page may not call operation `name`.
  std::optional<std::string> refusal(const std::string& name) const;
  // Runs operation `name` with `args` (a JSON object) on a thread of the
  // operations' own pool, or on the main thread for window operations, and
  // answers through `answer` exactly once. A name that is not permitted is
  // rejected at once.
  void submit(const std::string& name, nlohmann::ordered_json args, shell::AnswerChannel answer);
  // Rejects window operations from now on.
  void shut_down();

  // Test controls of `serve --test-controls`: "test.preset_dialog_answer"
  // {answer} and "test.opened_urls"; the opener then records addresses
  // instead of opening them.
  void enable_test_controls(HeadlessWindowServices& dialogs);

  struct Operation;

 private:
  const Operation* find(const std::string& name) const;
  void run_on_main(const std::string& name, const nlohmann::ordered_json& args, shell::AnswerChannel answer);

  PlatformDependencies deps_;
  std::vector<Operation> operations_;
  std::unique_ptr<CommandBridge> main_thread_;
  std::shared_ptr<std::vector<std::string>> opened_urls_;
  // Last: joined before the operations its jobs use are destroyed.
  shell::ThreadPool pool_;
};

}  // namespace sorvane::host
