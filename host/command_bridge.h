#pragma once
// Carries one invocation from a page request to the dispatcher on the main
// thread without waiting for it: the request is acknowledged at once and the
// answer travels back on its own (the app server sends it on the page's event
// stream). Every invocation gets exactly one answer: an unknown name, a
// throwing dispatcher and a handler that drops its answer channel all end in
// a rejection.
#include "answer_once.h"
#include "shell/invocation.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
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

  // Queues the invocation for the main thread and returns; `answer` is
  // called once, from whichever thread answers. After shut_down() it is
  // rejected at once.
  void submit(std::string name, nlohmann::ordered_json args, shell::AnswerChannel answer);
  void shut_down() { shutting_down_ = true; }

 private:
  DispatchHook dispatch_;
  MainThreadPost post_to_main_;
  std::atomic<bool> shutting_down_{false};
};

}  // namespace sorvane::host
