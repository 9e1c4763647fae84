#pragma once
// Carries one invocation from a page request to the dispatcher on the main
// thread and waits for its answer. Every invocation gets exactly one answer:
// an unknown name, a throwing dispatcher and a handler that drops its answer
// channel all end in a rejection, never in a request that hangs.
#include "shell/invocation.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace sorvane::host {

// The dispatcher's entry: false when `name` is not a command. Called on the
// main thread only.
using DispatchHook =
    std::function<bool(std::string_view name, nlohmann::ordered_json args, shell::AnswerChannel answer)>;
// Runs a job on the main thread (the one that owns the event loop).
using MainThreadPost = std::function<void(std::function<void()>)>;

class CommandBridge {
 public:
  CommandBridge(DispatchHook dispatch, MainThreadPost post_to_main);
  ~CommandBridge();

  // Blocks the calling (server) thread until the answer arrives, or until
  // shut_down(), which rejects what is still waiting.
  shell::Answer invoke(const std::string& name, nlohmann::ordered_json args);
  void shut_down();

  struct WaitState;  // shared with answer channels that may outlive us

 private:
  DispatchHook dispatch_;
  MainThreadPost post_to_main_;
  std::shared_ptr<WaitState> wait_;
};

shell::Answer rejection(std::string text);

}  // namespace sorvane::host
