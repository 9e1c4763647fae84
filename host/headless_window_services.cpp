/*
 * Stands in for the window when there is none: full screen is refused, and dialogs are answered
 * from a queue of presets, first in first out, or with an error once it is empty.
 */
#include "window_services.h"

#include <stdexcept>

namespace sorvane::host {

void HeadlessWindowServices::set_fullscreen(bool fullscreen) {
  if (fullscreen) throw std::runtime_error("There is no window to show full screen (the app runs without one)");
}

void HeadlessWindowServices::open_dialog(const OpenDialogOptions&, DialogDone done) {
  std::optional<nlohmann::ordered_json> answer;
  {
    // Held only to take the answer, so `done` runs unlocked and may call back into this object.
    std::lock_guard lock(mutex_);
    if (!answers_.empty()) {
      answer = std::move(answers_.front());
      answers_.pop_front();
    }
  }
  // A preset null is still an answer and is passed on without an error.
  if (!answer) {
    done({nullptr, "There is no window to show a file dialog in (the app runs without one)"});
    return;
  }
  done({std::move(*answer), std::nullopt});
}

bool HeadlessWindowServices::has_file_dialog() {
  std::lock_guard lock(mutex_);
  // Independent of the queue: true even when no preset is left.
  return answered_by_tests_;
}

void HeadlessWindowServices::answer_dialogs_from_presets() {
  std::lock_guard lock(mutex_);
  answered_by_tests_ = true;
}

void HeadlessWindowServices::preset_dialog_answer(nlohmann::ordered_json answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

}  // namespace sorvane::host
