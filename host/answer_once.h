#pragma once
// A request's answer channel that answers exactly once: the first answer
// wins, later ones are ignored, and when every copy of the channel is
// dropped unanswered (a handler that lost its request) it still answers,
// with a rejection, so no call is left waiting.
#include "shell/invocation.h"

#include <string>

namespace sorvane::host {

// `what` names the call in the fallback rejection ("Command x", "Platform
// operation y"): "{what} ended without an answer".
shell::AnswerChannel answer_exactly_once(std::string what, shell::AnswerChannel deliver);

shell::Answer rejection(std::string text);

}  // namespace sorvane::host
