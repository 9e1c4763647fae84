/*
 * Wraps each answer channel so that it answers once, then posts a job that calls the dispatcher on
 * the main thread. Shutting down stops new submissions only; a job already posted still runs.
 */
#include "command_bridge.h"

#include "common/log.h"
#include "shell/command_texts.h"

#include <fmt/format.h>

namespace sorvane::host {

CommandBridge::CommandBridge(DispatchHook dispatch, MainThreadPost post_to_main)
    : dispatch_(std::move(dispatch)), post_to_main_(std::move(post_to_main)) {}

void CommandBridge::submit(std::string name, nlohmann::ordered_json args, shell::AnswerChannel answer) {
  if (shutting_down_) return answer(rejection("The application is shutting down"));
  shell::AnswerChannel channel = answer_exactly_once(fmt::format("Command {}", name), std::move(answer));
  // The label above is built before this moves `name` away. The job is mutable so that it can move
  // `args` on, and it passes `channel` as a copy to keep one for the rejections below.
  post_to_main_([dispatch = dispatch_, name = std::move(name), args = std::move(args),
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

}  // namespace sorvane::host
