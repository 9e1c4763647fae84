#pragma once
// The application's command surface: the 69 commands the page can invoke.
#include "shell/command_spec.h"

namespace sorvane::shell {

// Built once; lives until the process ends.
const CommandTable& command_table();

}  // namespace sorvane::shell
