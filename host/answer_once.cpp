/*
 * Wraps an answer channel so that its request gets one answer, whatever the handler does. Copies
 * of the returned callable share one AnswerOnce; the first answer wins, and if none came,
 * destroying the last copy sends a rejection.
 */
#include "answer_once.h"

#include "common/log.h"

#include <fmt/format.h>

#include <atomic>
#include <memory>

namespace sorvane::host {
namespace {

class AnswerOnce {
 public:
  AnswerOnce(std::string what, shell::AnswerChannel deliver)
      : what_(std::move(what)), deliver_(std::move(deliver)) {}
  // A copy would carry its own flag and could answer a second time.
  AnswerOnce(const AnswerOnce&) = delete;
  AnswerOnce& operator=(const AnswerOnce&) = delete;

  ~AnswerOnce() {
    if (!given_.load()) {
      log::logger(log::kShell)->error("{} ended without answering its request", what_);
      answer(rejection(fmt::format("{} ended without an answer", what_)));
    }
  }

  void answer(shell::Answer answer) {
    // The atomic exchange lets just one of several racing threads deliver.
    if (given_.exchange(true)) return;
    deliver_(std::move(answer));
  }

 private:
  std::string what_;
  shell::AnswerChannel deliver_;
  std::atomic<bool> given_{false};
};

}  // namespace

shell::Answer rejection(std::string text) {
  return shell::Answer{false, nlohmann::ordered_json(std::move(text))};
}

shell::AnswerChannel answer_exactly_once(std::string what, shell::AnswerChannel deliver) {
  auto once = std::make_shared<AnswerOnce>(std::move(what), std::move(deliver));
  return [once](shell::Answer answer) { once->answer(std::move(answer)); };
}

}  // namespace sorvane::host
