#pragma once
// `sorvane invoke NAME [JSON]`: runs one command through the dispatcher,
// without a window, and exits. The answer's JSON goes to standard output
// (exit 0); a rejection's text goes to standard error (exit 1). Nothing
// else reaches standard output: the console log writer and anything the
// command itself prints go to standard error.
#include <string>
#include <vector>

namespace sorvane::shell {

// `args` are the words after "invoke". Returns the process's exit status:
// 0 answered, 1 rejected, 2 wrong usage, or the code a command asked to
// exit with.
int run_invoke_command(const std::vector<std::string>& args);

}  // namespace sorvane::shell
