#pragma once
// What the fake's C entry points share with its control API: recording a
// call, running a render through the latch, and handing out strings.
#include "engine/fake/fake_engine_control.h"
#include "sorvane_engine.h"

namespace sorvane::engine::fake::detail {

// Records the call, runs the answer's effect and returns the answer.
Answer answer_call(Call call);

// Records a render call and runs it: progress, effect, latch, cancellation.
// Returns the code the entry point answers.
int32_t run_render(Call call, native_progress_callback progress);

// native_take_failure_text's: the text of the calling thread's last render
// that answered a failure, handed out once.
char* take_failure_text();

// native_cancel_export's behaviour.
bool cancel_running_render();

// A strdup'ed copy the caller must give back through take_back(), or null.
char* hand_out(const std::optional<std::string>& text);
void take_back(char* text);

}  // namespace sorvane::engine::fake::detail
