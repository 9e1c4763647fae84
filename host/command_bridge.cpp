#include "command_bridge.h"

#include "common/log.h"
#include "shell/command_texts.h"

#include <fmt/format.h>

#include <atomic>
#include <optional>

namespace sorvane::host {

struct CommandBridge::WaitState {
  std::mutex mutex;
  std::condition_variable answered;
  bool shutting_down = false;
};

namespace {

struct PendingAnswer {
  std::optional<shell::Answer> answer;
};

// The one answer of one invocation; the first call wins, and dropping every
// copy of the channel unanswered still answers.
class AnswerOnce {
 public:
  AnswerOnce(std::shared_ptr<CommandBridge::WaitState> wait, std::shared_ptr<PendingAnswer> pending,
             std::string name)
      : wait_(std::move(wait)), pending_(std::move(pending)), name_(std::move(name)) {}
  AnswerOnce(const AnswerOnce&) = delete;
  AnswerOnce& operator=(const AnswerOnce&) = delete;

  ~AnswerOnce() {
    if (!given_.load()) {
      log::logger(log::kShell)->error("Command {} ended without answering its request", name_);
      deliver(rejection(fmt::format("Command {} ended without an answer", name_)));
    }
  }

  void deliver(shell::Answer answer) {
    if (given_.exchange(true)) return;
    {
      std::lock_guard lock(wait_->mutex);
      pending_->answer = std::move(answer);
    }
    wait_->answered.notify_all();
  }

 private:
  std::shared_ptr<CommandBridge::WaitState> wait_;
  std::shared_ptr<PendingAnswer> pending_;
  std::string name_;
  std::atomic<bool> given_{false};
};

}  // namespace

shell::Answer rejection(std::string text) {
  return shell::Answer{false, nlohmann::ordered_json(std::move(text))};
}

CommandBridge::CommandBridge(DispatchHook dispatch, MainThreadPost post_to_main)
    : dispatch_(std::move(dispatch)),
      post_to_main_(std::move(post_to_main)),
      wait_(std::make_shared<WaitState>()) {}

CommandBridge::~CommandBridge() { shut_down(); }

shell::Answer CommandBridge::invoke(const std::string& name, nlohmann::ordered_json args) {
  auto pending = std::make_shared<PendingAnswer>();
  {
    auto once = std::make_shared<AnswerOnce>(wait_, pending, name);
    shell::AnswerChannel channel = [once](shell::Answer answer) { once->deliver(std::move(answer)); };
    post_to_main_([dispatch = dispatch_, name, args = std::move(args),
                   channel = std::move(channel)]() mutable {
      try {
        if (!dispatch(name, std::move(args), channel)) {
          channel(rejection(shell::command_not_found_text(name)));
        }
      } catch (const std::exception& e) {
        log::logger(log::kShell)->error("Command {} failed in the dispatcher: {}", name, e.what());
        channel(rejection(fmt::format("Command {} failed: {}", name, e.what())));
      } catch (...) {
        log::logger(log::kShell)->error("Command {} failed in the dispatcher", name);
        channel(rejection(fmt::format("Command {} failed", name)));
      }
    });
  }
  std::unique_lock lock(wait_->mutex);
  wait_->answered.wait(lock, [&] { return pending->answer.has_value() || wait_->shutting_down; });
  if (pending->answer) return std::move(*pending->answer);
  return rejection("The application is shutting down");
}

void CommandBridge::shut_down() {
  {
    std::lock_guard lock(wait_->mutex);
    wait_->shutting_down = true;
  }
  wait_->answered.notify_all();
}

}  // namespace sorvane::host
